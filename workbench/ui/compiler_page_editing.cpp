// Compiler page: Undo and Redo over snapshots of the page, and the Delete key
// on the file list and the group item table.
#include "ui/compiler_page.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>
#include <QTableView>

#include "ui/grid_models.h"
#include "ui/project_edits.h"

namespace workbench {

void CompilerPage::BuildEditing() {
  edits_ =
      new ProjectEdits([this] { return Snapshot(); },
                       [this](const ProjectSnapshot& snapshot) { ApplySnapshot(snapshot); }, this);
  // The voice output has no handler of its own: only the snapshot sees it.
  connect(CB_VoutSel_, &QComboBox::currentIndexChanged, this,
          [this] { edits_->Commit("Voice Output"); });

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
  ProjectSnapshot snapshot{project_, DeviceSymbol(), TriggerModeText(), VoiceOutputText()};
  // The mute box's edit becomes a step when the box closes with a time; until
  // then other edits are recorded as if it were cancelled.
  DropMuteBoxEdit(snapshot.project);
  return snapshot;
}

void CompilerPage::ApplySnapshot(const ProjectSnapshot& snapshot) {
  // An open mute box or group panel edits rows of the state being left.
  if (mute_row_ >= 0)
    CloseMuteBox();
  if (PL_GrpSet_->isVisible())
    BT_GrpSetCnlClick();
  const int file_row = std::max(0, SelectedFileRow());
  const int group = std::max(0, SelectedGroup());
  const int entry = std::max(0, SelectedGroupEntry());
  applied_device_ = QString::fromStdString(snapshot.device);
  applied_mode_ = QString::fromStdString(snapshot.trigger_mode);
  {
    QSignalBlocker output_blocker(CB_VoutSel_);
    QSignalBlocker format_blocker(CB_ComFmt_);
    QSignalBlocker encoder_blocker(CB_AdpcmEnc_);
    // The lists and the pin table of the device and mode the snapshot was taken with.
    KeepAppliedSelection(QString::fromStdString(snapshot.voice_output));
    CB_ComFmt_->setCurrentIndex(snapshot.project.CompressionIndex());
    CB_AdpcmEnc_->setCurrentIndex(snapshot.project.AdpcmEncoderIndex());
  }
  project_ = snapshot.project;
  group_model_->Refresh();
  SelectGroup(std::min(group, group_model_->rowCount() - 1));
  ShowGroupItems(SelectedGroup());
  RefreshFileList(file_row);
  RefreshGroupTable(entry);
  UpdateMemoryUsage();
}

}  // namespace workbench
