// Compiler page: replacing the whole project, for "New" and "Open..." of the
// File menu, and showing a replaced project state.
#include "ui/compiler_page.h"

#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>

#include "ui/grid_models.h"
#include "ui/project_edits.h"

namespace workbench {

void CompilerPage::RestoreProject(const std::string& device, const std::string& trigger_mode,
                                  const std::string& voice_output, VoiceProject project) {
  // Another project: the steps of the one before are gone.
  ProjectEdits::Restart restart(*edits_);
  state_.Replace({std::move(project), device, trigger_mode, voice_output});
  SelectGroup(0);
  ShowGroupItems(0);
  RefreshFileList(0);
  RefreshGroupTable(0);
}

void CompilerPage::ResetProject() {
  ProjectEdits::Restart restart(*edits_);
  state_.Replace({});
  LoadDevices();
  RefreshFileList(0);
  RefreshGroupTable(0);
}

void CompilerPage::ShowState() {
  // An open mute box or group panel edits rows of the state being left.
  if (mute_row_ >= 0)
    CloseMuteBox();
  if (PL_GrpSet_->isVisible())
    BT_GrpSetCnlClick();
  const int file_row = std::max(0, SelectedFileRow());
  const int group = std::max(0, SelectedGroup());
  const int entry = std::max(0, SelectedGroupEntry());
  ShowSetting();
  {
    QSignalBlocker format_blocker(CB_ComFmt_);
    QSignalBlocker encoder_blocker(CB_AdpcmEnc_);
    CB_ComFmt_->setCurrentIndex(state_.Project().CompressionIndex());
    CB_AdpcmEnc_->setCurrentIndex(state_.Project().AdpcmEncoderIndex());
  }
  group_model_->Refresh();
  SelectGroup(std::min(group, group_model_->rowCount() - 1));
  ShowGroupItems(SelectedGroup());
  RefreshFileList(file_row);
  RefreshGroupTable(entry);
  UpdateMemoryUsage();
}

}  // namespace workbench
