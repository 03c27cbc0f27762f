// Undo and Redo of the Compiler page's edits. Every edit site runs its edit
// through Record(); when the page's snapshot differs afterwards, one step
// holding the snapshots before and after goes onto the undo stack. Undo and
// Redo hand a snapshot back to the page through `apply`.
//
// Contract:
// - An edit that changes nothing pushes nothing; edits run inside another
//   Record() or Restart() are part of the outer one.
// - "Before" is the state after the last step (or restart), not a capture at
//   the start of the edit: combo boxes already show their new text when
//   their change signal arrives, and an edit that ends later (the mute box)
//   becomes one step from where it began.
// - A Restart scope is for replacing the project (New, Open, the first device
//   load): it forgets every step and leaves the stack clean.
// - Steps share their snapshots (one per step), and the stack keeps the last
//   kUndoLimit steps.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "core/project_snapshot.h"

class QUndoStack;

namespace workbench {

class ProjectEdits : public QObject {
  Q_OBJECT
 public:
  static constexpr int kUndoLimit = 100;
  using Capture = std::function<ProjectSnapshot()>;
  using Apply = std::function<void(const ProjectSnapshot&)>;

  // `capture` reads the page's state now; `apply` puts a snapshot back on the page.
  ProjectEdits(Capture capture, Apply apply, QObject* parent);

  template <typename Edit>
  void Record(const QString& text, Edit&& edit) {
    ++depth_;
    std::forward<Edit>(edit)();
    --depth_;
    Commit(text);
  }
  // Pushes a step named `text` when the page differs from the last step.
  void Commit(const QString& text);
  // While one lives, the page's changes are not edits; when the outermost ends,
  // every step is forgotten and the stack is clean.
  class Restart {
   public:
    explicit Restart(ProjectEdits& edits) : edits_(edits) { ++edits_.depth_; }
    ~Restart() {
      if (--edits_.depth_ == 0)
        edits_.Forget();
    }
    Restart(const Restart&) = delete;
    Restart& operator=(const Restart&) = delete;

   private:
    ProjectEdits& edits_;
  };

  QUndoStack& Stack() const { return *stack_; }

 private:
  friend class SnapshotStep;
  void Forget();
  void ApplyStep(const std::shared_ptr<const ProjectSnapshot>& snapshot);

  Capture capture_;
  Apply apply_;
  QUndoStack* stack_;
  std::shared_ptr<const ProjectSnapshot> last_;
  int depth_ = 0;
};

}  // namespace workbench
