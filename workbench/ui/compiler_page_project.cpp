// Compiler page: replacing the whole project, for "New" and "Open..." of the
// File menu.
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
  // An open mute box or group panel edits rows of the project being replaced.
  if (mute_row_ >= 0)
    CloseMuteBox();
  if (PL_GrpSet_->isVisible())
    BT_GrpSetCnlClick();
  project_ = VoiceProject{};
  {
    QSignalBlocker blocker(CB_ComFmt_);
    CB_ComFmt_->setCurrentIndex(project.CompressionIndex());
  }
  {
    QSignalBlocker blocker(CB_AdpcmEnc_);
    CB_AdpcmEnc_->setCurrentIndex(project.AdpcmEncoderIndex());
  }
  {
    QSignalBlocker blocker(CB_Device_);
    CB_Device_->setCurrentIndex(CB_Device_->findText(QString::fromStdString(device)));
  }
  CB_DeviceChange();
  {
    QSignalBlocker blocker(CB_TgMode_);
    CB_TgMode_->setCurrentIndex(CB_TgMode_->findText(QString::fromStdString(trigger_mode)));
  }
  CB_TgModeChange();
  CB_VoutSel_->setCurrentIndex(CB_VoutSel_->findText(QString::fromStdString(voice_output)));

  project_ = std::move(project);
  group_model_->Refresh();
  SelectGroup(0);
  ShowGroupItems(0);
  RefreshFileList(0);
  RefreshGroupTable(0);
  UpdateMemoryUsage();
}

void CompilerPage::ResetProject() {
  ProjectEdits::Restart restart(*edits_);
  if (mute_row_ >= 0)
    CloseMuteBox();
  if (PL_GrpSet_->isVisible())
    BT_GrpSetCnlClick();
  project_ = VoiceProject{};
  {
    QSignalBlocker blocker(CB_ComFmt_);
    CB_ComFmt_->setCurrentIndex(0);
  }
  {
    QSignalBlocker blocker(CB_AdpcmEnc_);
    CB_AdpcmEnc_->setCurrentIndex(0);
  }
  LoadDevices();
  RefreshFileList(0);
  RefreshGroupTable(0);
}

}  // namespace workbench
