#include "ui/project_edits.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace workbench {

// One step: the page before and after an edit.
class SnapshotStep : public QUndoCommand {
 public:
  SnapshotStep(ProjectEdits& edits, const QString& text,
               std::shared_ptr<const ProjectSnapshot> before,
               std::shared_ptr<const ProjectSnapshot> after)
      : QUndoCommand(text), edits_(edits), before_(std::move(before)), after_(std::move(after)) {}

  void undo() override { edits_.ApplyStep(before_); }
  void redo() override {
    // The push itself: the page already shows the edit.
    if (pushed_) {
      pushed_ = false;
      return;
    }
    edits_.ApplyStep(after_);
  }

 private:
  ProjectEdits& edits_;
  std::shared_ptr<const ProjectSnapshot> before_;
  std::shared_ptr<const ProjectSnapshot> after_;
  bool pushed_ = true;
};

ProjectEdits::ProjectEdits(Capture capture, Apply apply, QObject* parent)
    : QObject(parent), capture_(std::move(capture)), apply_(std::move(apply)),
      stack_(new QUndoStack(this)) {
  stack_->setUndoLimit(kUndoLimit);
  last_ = std::make_shared<const ProjectSnapshot>(capture_());
}

void ProjectEdits::Commit(const QString& text) {
  if (depth_ > 0)
    return;
  auto now = std::make_shared<const ProjectSnapshot>(capture_());
  if (*now == *last_)
    return;
  auto before = std::exchange(last_, now);
  stack_->push(new SnapshotStep(*this, text, std::move(before), std::move(now)));
}

void ProjectEdits::Forget() {
  stack_->clear();
  last_ = std::make_shared<const ProjectSnapshot>(capture_());
}

void ProjectEdits::ApplyStep(const std::shared_ptr<const ProjectSnapshot>& snapshot) {
  // Whatever the page does while it takes the snapshot is no edit of its own.
  ++depth_;
  apply_(*snapshot);
  --depth_;
  last_ = snapshot;
}

}  // namespace workbench
