// The workbench's voice project as one model: the items and groups, the device, trigger mode
// and voice output chosen for them, and the compression format and ADPCM encoder (in the
// project). The Compiler page, the undo stack, the project menu and the compile job read it and
// change it only here; the widgets show it and never hold a value of their own.
//
// Contract:
// - Every change goes through Replace() or Change(); each tells the observers, in the order they
//   were added, what kind of change it was. Observers must not change the state while they are
//   told (a change made then is applied, but its observers are told after the current round).
// - The references Values(), Project() hand out stay valid for the life of the state: changes
//   assign into the same object.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/voice_project.h"

namespace workbench {

// Everything of a project that a project file keeps and an undo step restores, as values.
struct ProjectSnapshot {
  VoiceProject project;
  std::string device;        // device symbol, as the catalogue lists it
  std::string trigger_mode;  // trigger mode name, as setup.ini lists it
  std::string voice_output;  // "VOUT[PWM] - Level 1", "COUT[DAC]" ...

  bool operator==(const ProjectSnapshot&) const = default;
};

// What a change touched, so that an observer redoes only what depends on it.
enum class ProjectChange : unsigned {
  kItems = 1,    // voice items (and the group entries that named a removed item)
  kGroups = 2,   // group count, attributes or entries
  kSetting = 4,  // device, trigger mode, voice output, compression format or encoder
  kAll = 7,      // replaced as a whole: a project opened or new, an undo or redo step
};
constexpr ProjectChange operator|(ProjectChange a, ProjectChange b) {
  return static_cast<ProjectChange>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Touches(ProjectChange change, ProjectChange part) {
  return (static_cast<unsigned>(change) & static_cast<unsigned>(part)) != 0;
}

class ProjectState {
 public:
  using Observer = std::function<void(ProjectChange)>;

  const ProjectSnapshot& Values() const { return values_; }
  const VoiceProject& Project() const { return values_.project; }
  const std::string& Device() const { return values_.device; }
  const std::string& TriggerMode() const { return values_.trigger_mode; }
  const std::string& VoiceOutput() const { return values_.voice_output; }

  // Replaces everything (kAll).
  void Replace(ProjectSnapshot values);
  // Runs `edit` on the values, then tells the observers that `what` changed.
  template <typename Edit>
  void Change(ProjectChange what, Edit&& edit) {
    std::forward<Edit>(edit)(values_);
    Notify(what);
  }

  // Returns an id for StopObserving.
  int Observe(Observer observer);
  void StopObserving(int id);

 private:
  void Notify(ProjectChange what);

  ProjectSnapshot values_;
  std::vector<std::pair<int, Observer>> observers_;
  int next_id_ = 0;
  bool notifying_ = false;
  unsigned pending_ = 0;  // changes made while observers were being told
};

}  // namespace workbench
