#include "core/project_state.h"

#include <algorithm>

namespace workbench {

void ProjectState::Replace(ProjectSnapshot values) {
  values_ = std::move(values);
  Notify(ProjectChange::kAll);
}

int ProjectState::Observe(Observer observer) {
  observers_.emplace_back(next_id_, std::move(observer));
  return next_id_++;
}

void ProjectState::StopObserving(int id) {
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void ProjectState::Notify(ProjectChange what) {
  pending_ |= static_cast<unsigned>(what);
  // A change made by an observer is told once this round ends, so no observer sees a second
  // change in the middle of handling the first.
  if (notifying_)
    return;
  notifying_ = true;
  while (pending_ != 0) {
    const auto change = static_cast<ProjectChange>(std::exchange(pending_, 0));
    // By id: an observer may stop observing (itself or another) while it is told.
    std::vector<int> ids;
    for (const auto& entry : observers_)
      ids.push_back(entry.first);
    for (const int id : ids) {
      const auto found = std::find_if(observers_.begin(), observers_.end(),
                                      [id](const auto& entry) { return entry.first == id; });
      if (found != observers_.end()) {
        const Observer observer = found->second;
        observer(change);
      }
    }
  }
  notifying_ = false;
}

}  // namespace workbench
