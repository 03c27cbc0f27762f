// Compiler page: Undo and Redo over snapshots of the page, and the Delete key
// on the file list and the group item table.
#include "ui/compiler_page.h"

#include <QAction>
#include <QTableView>

#include "ui/grid_models.h"
#include "ui/project_edits.h"

namespace workbench {

void CompilerPage::BuildEditing() {
  edits_ =
      new ProjectEdits([this] { return Snapshot(); },
                       [this](const ProjectSnapshot& snapshot) { ApplySnapshot(snapshot); }, this);
  // Delete works the grid that has the focus, as its "Remove" would.
  const auto add_delete = [this](QTableView* grid, const char* name, auto remove) {
    auto* action = new QAction(grid);
    action->setObjectName(name);
    action->setShortcut(QKeySequence::Delete);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, remove);
    grid->addAction(action);
  };
  add_delete(SG_FileList_, "KB_FileListDelete", &CompilerPage::BT_RemoveClick);
  add_delete(SG_GrpTab_, "KB_GrpTabDelete", &CompilerPage::PMB_GrpRemoveClick);
}

ProjectSnapshot CompilerPage::Snapshot() const {
  ProjectSnapshot snapshot = state_.Values();
  // The mute box's edit becomes a step when the box closes with a time; until
  // then other edits are recorded as if it were cancelled.
  DropMuteBoxEdit(snapshot.project);
  return snapshot;
}

void CompilerPage::ApplySnapshot(const ProjectSnapshot& snapshot) { state_.Replace(snapshot); }

}  // namespace workbench
