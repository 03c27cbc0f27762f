// Compiler page: the voice item list, its buttons and pop-up, the mute box
// and the compression format.
#include "ui/compiler_page.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "core/project_editing.h"
#include "core/text_util.h"
#include "core/wave_header.h"
#include "ui/duration_column.h"
#include "ui/grid_models.h"
#include "ui/project_edits.h"
#include "ui/snr_column.h"

namespace workbench {

int CompilerPage::SelectedFileRow() const { return SG_FileList_->currentIndex().row(); }

void CompilerPage::SelectFileRow(int row) {
  if (row < 0 || row >= file_model_->rowCount())
    return;
  SG_FileList_->setCurrentIndex(file_model_->index(row, 0));
}

void CompilerPage::RefreshFileList(int select_row) {
  file_model_->Refresh();
  SelectFileRow(std::min(select_row, file_model_->rowCount() - 1));
  SG_FileListSelectCell(SelectedFileRow());
}

void CompilerPage::SetFileControlsEnabled(bool enabled) {
  for (QWidget* control : {static_cast<QWidget*>(SG_FileList_), static_cast<QWidget*>(BT_ItemCtl_),
                           static_cast<QWidget*>(CB_ComFmt_)}) {
    control->setEnabled(enabled);
  }
  if (!enabled) {
    BT_EditFL_->setEnabled(false);
    BT_Remove_->setEnabled(false);
    BT_PlayVoice_->setEnabled(false);
    return;
  }
  SG_FileListSelectCell(SelectedFileRow());
}

void CompilerPage::SG_FileListSelectCell(int row) {
  // Selection changes while the mute box is open (a grid refresh after a
  // warning) must not bring back the buttons that the box disabled.
  if (mute_row_ >= 0) {
    SetFileControlsEnabled(false);
    return;
  }
  const VoiceItem* item = row >= 0 && row < static_cast<int>(project_.Items().size())
                              ? &project_.Item(static_cast<size_t>(row))
                              : nullptr;
  BT_Remove_->setEnabled(item != nullptr);
  BT_EditFL_->setEnabled(item != nullptr);
  BT_PlayVoice_->setEnabled(item && !item->IsMute() && !item->path.empty());
}

void CompilerPage::BT_ItemCtlClick() {
  PM_ItemSelect_->popup(BT_ItemCtl_->mapToGlobal(QPoint(0, -42)));
}

void CompilerPage::PMB_AddClick() {
  std::vector<std::string> files = prompts_.ChooseFilesToOpen(kAddFileFilter);
  if (files.empty())
    return;
  AddFiles(files);
}

void CompilerPage::AddFiles(const std::vector<std::string>& paths) {
  if (paths.empty())
    return;
  edits_->Record("Add File", [&] {
    std::optional<size_t> last = AddWaveFiles(project_, paths, settings_.catalogue, prompts_);
    RefreshFileList(last ? static_cast<int>(*last) : 0);
    UpdateMemoryUsage();
  });
}

void CompilerPage::PMB_AddMuteClick() {
  std::optional<size_t> row = AddMute(project_);
  if (!row)
    return;
  RefreshFileList(static_cast<int>(*row));
  BT_EditFLClick();
}

void CompilerPage::BT_EditFLClick() {
  int row = SelectedFileRow();
  if (row < 0)
    return;
  EditOutcome outcome = EditItem(project_, static_cast<size_t>(row));
  if (outcome == EditOutcome::kOpenMuteBox) {
    OpenMuteBox(row);
    return;
  }
  if (outcome == EditOutcome::kNothing)
    return;
  RefreshFileList(row);
  RefreshGroupTable(SelectedGroupEntry());
  UpdateMemoryUsage();
  edits_->Commit("Edit");
}

int CompilerPage::EditedMuteRow() const {
  std::optional<size_t> index = project_.IndexOfId(mute_before_edit_.id);
  return index ? static_cast<int>(*index) : -1;
}

void CompilerPage::OpenMuteBox(int row) {
  mute_row_ = row;
  mute_before_edit_ = project_.Item(static_cast<size_t>(row));
  SetFileControlsEnabled(false);
  LE_SilTime_->setText(
      QString::fromStdString(MuteTimeText(project_.Item(static_cast<size_t>(row)))));
  SG_FileList_->scrollTo(file_model_->index(row, 0));
  QRect cell = SG_FileList_->visualRect(file_model_->index(row, 0));
  // Just below the edited row, so its name stays in sight, and inside the
  // panel for rows near the bottom of the grid.
  int row_bottom = SG_FileList_->y() + SG_FileList_->horizontalHeader()->height() + cell.bottom();
  int top = row_bottom + 4;
  if (top + GB_MuteTime_->height() > PL_FileList_->height()) {
    top = row_bottom - cell.height() - GB_MuteTime_->height() - 4;
  }
  top = std::clamp(top, 0, PL_FileList_->height() - GB_MuteTime_->height());
  GB_MuteTime_->move(GB_MuteTime_->x(), top);
  GB_MuteTime_->show();
  GB_MuteTime_->raise();
  LE_SilTime_->selectAll();
  LE_SilTime_->setFocus();
}

void CompilerPage::CloseMuteBox() {
  GB_MuteTime_->hide();
  mute_row_ = -1;
  SetFileControlsEnabled(true);
}

void CompilerPage::BT_MuteTimeSetClick() { ApplyMuteTime(); }

void CompilerPage::ApplyMuteTime() {
  if (mute_row_ < 0)
    return;
  // Found by id, so a row shift under the box can never move the edit onto another item.
  int row = EditedMuteRow();
  if (row < 0) {
    CloseMuteBox();
    RefreshFileList(SelectedFileRow());
    return;
  }
  MuteTimeOutcome outcome =
      workbench::ApplyMuteTime(project_, static_cast<size_t>(row),
                               LE_SilTime_->text().toStdString(), settings_.catalogue, prompts_);
  file_model_->Refresh();
  SelectFileRow(std::min(row, file_model_->rowCount() - 1));
  if (outcome == MuteTimeOutcome::kOutOfRange || outcome == MuteTimeOutcome::kDuplicateKept) {
    LE_SilTime_->selectAll();
    LE_SilTime_->setFocus();
    return;
  }
  if (outcome == MuteTimeOutcome::kDuplicateRemoved) {
    RefreshGroupTable(SelectedGroupEntry());
    UpdateMemoryUsage();
  }
  CloseMuteBox();
  RefreshFileList(std::min(row, static_cast<int>(project_.Items().size()) - 1));
  RefreshGroupTable(SelectedGroupEntry());
  // A mute and its time are one step, from "Add Mute" to the closed box.
  edits_->Commit(mute_before_edit_.mute_time.empty() ? "Add Mute" : "Mute Time");
}

void CompilerPage::DropMuteBoxEdit(VoiceProject& project) const {
  // A new mute is dropped; an existing one keeps the time it had, since
  // cancelling an edit must not delete what was there before.
  std::optional<size_t> index = project.IndexOfId(mute_before_edit_.id);
  if (mute_row_ < 0 || !index)
    return;
  if (mute_before_edit_.mute_time.empty()) {
    project.RemoveItem(*index);
  } else {
    project.MutableItem(*index) = mute_before_edit_;
  }
}

void CompilerPage::BT_MuteTimeCancelClick() {
  int row = mute_row_ >= 0 ? EditedMuteRow() : -1;
  DropMuteBoxEdit(project_);
  CloseMuteBox();
  RefreshFileList(std::max(0, std::min(row, static_cast<int>(project_.Items().size()) - 1)));
  RefreshGroupTable(SelectedGroupEntry());
  UpdateMemoryUsage();
}

void CompilerPage::RemoveCurrentItem() {
  int row = SelectedFileRow();
  if (row < 0 || row >= static_cast<int>(project_.Items().size()))
    return;
  project_.RemoveItem(static_cast<size_t>(row));
  RefreshFileList(row);
  ShowGroupItems(SelectedGroup());
}

void CompilerPage::BT_RemoveClick() {
  if (mute_row_ >= 0)
    return;  // the list is locked while the mute box is open
  edits_->Record("Remove", [&] {
    RemoveCurrentItem();
    UpdateMemoryUsage();
  });
}

void CompilerPage::SG_FileListMouseDown(const QPoint& position) {
  int row = SG_FileList_->indexAt(position).row();
  if (row >= 0)
    SelectFileRow(row);
  const VoiceItem* item = row >= 0 && row < static_cast<int>(project_.Items().size())
                              ? &project_.Item(static_cast<size_t>(row))
                              : nullptr;
  PMB_FileRemove_->setEnabled(item && !item->id.empty());
  PMB_FileEdit_->setEnabled(item != nullptr);
  bool playable = item && !item->IsMute() && item->sample_rate != 0;
  PMB_FilePlay_->setEnabled(playable);
  PMB_FileConversion_->setEnabled(item && item->conversion.has_value());
  PM_FileList_->popup(SG_FileList_->viewport()->mapToGlobal(position));
}

void CompilerPage::SG_FileListDblClick() {
  int row = SelectedFileRow();
  int group = SelectedGroup();
  if (row < 0 || row >= static_cast<int>(project_.Items().size()) || group < 0)
    return;
  edits_->Record("Add to Group", [&] {
    project_.AppendToGroup(static_cast<size_t>(group), static_cast<size_t>(row));
    ShowGroupItems(group);
    UpdateMemoryUsage();
  });
}

void CompilerPage::CB_ComFmtChange() {
  edits_->Record("Compression Format", [&] {
    project_.SetCompression(CB_ComFmt_->currentIndex(),
                            [](const std::string& path) { return ReadWaveInfo(path).data_size; });
    RefreshFileList(SelectedFileRow());
    RefreshGroupTable(SelectedGroupEntry());
    UpdateMemoryUsage();
  });
}

void CompilerPage::CB_AdpcmEncChange() {
  edits_->Record("ADPCM Encoder", [&] {
    project_.SetAdpcmEncoder(CB_AdpcmEnc_->currentIndex());
    file_model_->Remeasure();  // the SNR column measures with the encoder
  });
}

void CompilerPage::BT_PlayVoiceClick() {
  if (BT_PlayVoice_->text() != "Play") {
    emit StopPreviewRequested();
    return;
  }
  int row = SelectedFileRow();
  if (row < 0 || row >= static_cast<int>(project_.Items().size()))
    return;
  emit PlayFileRequested(QString::fromStdString(project_.Item(static_cast<size_t>(row)).path));
}

}  // namespace workbench
