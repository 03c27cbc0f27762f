// Compiler page: the voice item list, its buttons and pop-up, the mute box
// and the compression format.
#include "ui/compiler_page.h"

#include <algorithm>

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
#include "ui/hint_strip.h"
#include "ui/project_edits.h"
#include "ui/quality_column.h"

namespace workbench {

// Qt gives row -1 for an invalid index, so -1 here means that the list has no current row.
int CompilerPage::SelectedFileRow() const { return SG_FileList_->currentIndex().row(); }

// The grid can have rows beyond the last item, so a valid grid row is not enough to index the
// project. The pointer leads into the state's project: fetch it again after a change to the items
// instead of keeping it.
const VoiceItem* CompilerPage::ItemAt(int row) const {
  const VoiceProject& project = state_.Project();
  return row >= 0 && row < static_cast<int>(project.Items().size())
             ? &project.Item(static_cast<size_t>(row))
             : nullptr;
}

std::vector<int> CompilerPage::SelectedFileRows() const {
  // Qt promises no order for the selected rows, and blank rows can be among them. Blank ones are
  // left out and the rest sorted, which BT_EditFLClick() relies on for its binary search. Rows 5
  // and 2 with a blank row 9 give 2, 5.
  std::vector<int> rows;
  for (const QModelIndex& index : SG_FileList_->selectionModel()->selectedRows()) {
    if (ItemAt(index.row()))
      rows.push_back(index.row());
  }
  if (rows.empty() && ItemAt(SelectedFileRow()))
    rows.push_back(SelectedFileRow());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The current row is set first, because SelectFileRow() reduces the selection to that one row; the
// full set is then selected without moving the current row. With row 5 current, {2, 5} keeps 5
// current, while {2, 3} makes 2 current.
void CompilerPage::SelectFileRows(const std::vector<int>& rows) {
  if (rows.empty())
    return;
  // The current row stays where it is when it is one of them.
  const int current = SelectedFileRow();
  SelectFileRow(std::find(rows.begin(), rows.end(), current) != rows.end() ? current
                                                                           : rows.front());
  QItemSelection selection;
  for (const int row : rows) {
    // Rows that a refresh has taken away are skipped.
    if (row >= 0 && row < file_model_->rowCount())
      selection.select(file_model_->index(row, 0), file_model_->index(row, 0));
  }
  SG_FileList_->selectionModel()->select(
      selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CompilerPage::SelectFileRow(int row) {
  if (row < 0 || row >= file_model_->rowCount())
    return;
  // Only that row, whatever keys are held (a view's own choice would follow Ctrl and Shift).
  SG_FileList_->selectionModel()->setCurrentIndex(
      file_model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CompilerPage::RefreshFileList(int select_row) {
  file_model_->Refresh();
  // A row past the end becomes the last one: 7 in a grid of 5 rows selects 4. An empty grid gives
  // -1, which SelectFileRow() ignores.
  SelectFileRow(std::min(select_row, file_model_->rowCount() - 1));
  // Called outright, since the current row may keep its number while another item has moved onto
  // it, and the buttons depend on the item.
  SG_FileListSelectCell(SelectedFileRow());
}

void CompilerPage::SetFileControlsEnabled(bool enabled) {
  for (QWidget* control : {static_cast<QWidget*>(SG_FileList_), static_cast<QWidget*>(BT_ItemCtl_),
                           static_cast<QWidget*>(CB_ComFmt_), static_cast<QWidget*>(compress_hint_),
                           static_cast<QWidget*>(unplayed_hint_)}) {
    control->setEnabled(enabled);
  }
  // These three buttons are switched off outright, but switching them on again depends on the
  // selected item, so that is left to SG_FileListSelectCell(). That handler calls back here with
  // false while the mute box is open; returning early ends the exchange.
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
  // A blank row gives nullptr and turns all three buttons off.
  const VoiceItem* item = ItemAt(row);
  BT_Remove_->setEnabled(item != nullptr);
  BT_EditFL_->setEnabled(item != nullptr);
  BT_PlayVoice_->setEnabled(item && Playable(*item));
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
    // Stays empty when the call reports no added file; the list then goes to its first row.
    std::optional<size_t> last;
    ChangeProject(ProjectChange::kItems, [&](VoiceProject& project) {
      last = AddWaveFiles(project, paths, settings_.catalogue, prompts_);
    });
    RefreshFileList(last ? static_cast<int>(*last) : 0);
    UpdateMemoryUsage();
  });
}

void CompilerPage::PMB_AddMuteClick() {
  std::optional<size_t> row;
  ChangeProject(ProjectChange::kItems, [&](VoiceProject& project) { row = AddMute(project); });
  if (!row)
    return;
  // The new mute has to be the selected row before BT_EditFLClick() runs, as that handler takes
  // its row from the selection and opens the box for it. No step is recorded here: ApplyMuteTime()
  // does so once the mute has a time.
  RefreshFileList(static_cast<int>(*row));
  BT_EditFLClick();
}

void CompilerPage::BT_EditFLClick() {
  // Voice files among the selected rows switch type together, as one step; a selection
  // without one edits the current row (a mute opens its box).
  const std::vector<int> rows = SelectedFileRows();
  const std::vector<size_t> indices(rows.begin(), rows.end());
  if (AnyVoiceFile(state_.Project(), indices)) {
    ChangeProject(ProjectChange::kItems,
                  [&](VoiceProject& project) { RetypeItems(project, indices); });
    // The refresh leaves a single row selected, so the rows that were edited are selected again
    // after it, ready for another "Edit" on the same set.
    RefreshFileList(SelectedFileRow());
    SelectFileRows(rows);
    RefreshGroupTable(SelectedGroupEntry());
    UpdateMemoryUsage();
    edits_->Commit("Edit");
    return;
  }
  // The current row can lie outside the selection. With rows {2, 5} selected and 3 current, row 2
  // is edited; with 5 current, row 5 is. No rows at all gives -1 and ends here.
  int row = SelectedFileRow();
  if (!std::binary_search(rows.begin(), rows.end(), row))
    row = rows.empty() ? -1 : rows.front();
  if (row < 0)
    return;
  EditOutcome outcome = EditOutcome::kNothing;
  ChangeProject(ProjectChange::kItems, [&](VoiceProject& project) {
    outcome = EditItem(project, static_cast<size_t>(row));
  });
  // Returns without a commit, because the edit is still in progress until the box is closed.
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

// Looks the item up by the id kept when the box opened, as mute_row_ is a position and goes stale
// when rows shift.
int CompilerPage::EditedMuteRow() const {
  std::optional<size_t> index = state_.Project().IndexOfId(mute_before_edit_.id);
  return index ? static_cast<int>(*index) : -1;
}

void CompilerPage::OpenMuteBox(int row) {
  // The row and the copy of the item are stored before anything else changes: a selection change
  // while the box opens must already find mute_row_ set, and "Cancel" restores from the copy.
  mute_row_ = row;
  mute_before_edit_ = state_.Project().Item(static_cast<size_t>(row));
  SetFileControlsEnabled(false);
  LE_SilTime_->setText(
      QString::fromStdString(MuteTimeText(state_.Project().Item(static_cast<size_t>(row)))));
  // Scrolled first, because visualRect() gives the cell's place in the viewport as it is scrolled
  // now.
  SG_FileList_->scrollTo(file_model_->index(row, 0));
  QRect cell = SG_FileList_->visualRect(file_model_->index(row, 0));
  // Just below the edited row, so its name stays in sight, and inside the
  // panel for rows near the bottom of the grid.
  int row_bottom = SG_FileList_->y() + SG_FileList_->horizontalHeader()->height() + cell.bottom();
  int top = row_bottom + 4;
  // Too low for the panel, the box goes above the row instead. In a panel 300 high with a box of
  // 80 and a row of 20 ending at 250, top is 254 and would reach 334, so it becomes 250 - 20 - 80
  // - 4 = 146, and the box ends at 226, just over the row.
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
  // Reset before the controls are enabled: SG_FileListSelectCell() would otherwise still see an
  // open box and disable them all again.
  mute_row_ = -1;
  SetFileControlsEnabled(true);
}

void CompilerPage::BT_MuteTimeSetClick() { ApplyMuteTime(); }

// Writes the typed time into the edited mute and decides by the outcome whether the box closes. A
// time out of range, or a duplicate the user keeps, leaves the box open with the text selected for
// another try; other outcomes close it and record the step.
void CompilerPage::ApplyMuteTime() {
  if (mute_row_ < 0)
    return;
  // Found by id, so a row shift under the box can never move the edit onto another item.
  int row = EditedMuteRow();
  // The item is gone, so there is nothing to write the time to; the box is just closed.
  if (row < 0) {
    CloseMuteBox();
    RefreshFileList(SelectedFileRow());
    return;
  }
  MuteTimeOutcome outcome = MuteTimeOutcome::kAccepted;
  ChangeProject(ProjectChange::kItems | ProjectChange::kGroups, [&](VoiceProject& project) {
    outcome =
        workbench::ApplyMuteTime(project, static_cast<size_t>(row),
                                 LE_SilTime_->text().toStdString(), settings_.catalogue, prompts_);
  });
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
  // Closed before the refresh and before the commit. While mute_row_ is set, the refresh would
  // keep the controls disabled, and Snapshot() would leave this very edit out of the step.
  CloseMuteBox();
  // A removed duplicate can leave the row past the end: with four items and row 3 removed, three
  // remain and row 2 is selected.
  RefreshFileList(std::min(row, static_cast<int>(state_.Project().Items().size()) - 1));
  RefreshGroupTable(SelectedGroupEntry());
  // A mute and its time are one step, from "Add Mute" to the closed box.
  edits_->Commit(mute_before_edit_.mute_time.empty() ? "Add Mute" : "Mute Time");
}

// Works on the project it is given, not on the state, because Snapshot() uses it on a copy while
// "Cancel" uses it on the real one. The item is therefore looked up by id in that project, and
// nothing happens when the box is closed or the item is missing.
void CompilerPage::DropMuteBoxEdit(VoiceProject& project) const {
  // A new mute is dropped; an existing one keeps the time it had, since
  // cancelling an edit must not delete what was there before.
  std::optional<size_t> index = project.IndexOfId(mute_before_edit_.id);
  if (mute_row_ < 0 || !index)
    return;
  // An empty time in the stored copy marks a mute that was added for this box and never had one.
  if (mute_before_edit_.mute_time.empty()) {
    project.RemoveItem(*index);
  } else {
    project.MutableItem(*index) = mute_before_edit_;
  }
}

void CompilerPage::BT_MuteTimeCancelClick() {
  // Read before the change, since the id of a new mute is no longer found once it is dropped.
  int row = mute_row_ >= 0 ? EditedMuteRow() : -1;
  ChangeProject(ProjectChange::kItems | ProjectChange::kGroups,
                [&](VoiceProject& project) { DropMuteBoxEdit(project); });
  // Must follow the change above: DropMuteBoxEdit() does nothing once mute_row_ is -1.
  CloseMuteBox();
  RefreshFileList(
      std::max(0, std::min(row, static_cast<int>(state_.Project().Items().size()) - 1)));
  // Nothing is committed, as the project is back to what it was before the box opened.
  RefreshGroupTable(SelectedGroupEntry());
  UpdateMemoryUsage();
}

void CompilerPage::RemoveCurrentItem() {
  int row = SelectedFileRow();
  if (!ItemAt(row))
    return;
  ChangeProject(ProjectChange::kItems | ProjectChange::kGroups,
                [&](VoiceProject& project) { project.RemoveItem(static_cast<size_t>(row)); });
  // The same row number now holds the item that followed the removed one, so repeated "Remove"
  // works down the list.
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
  // A row of a selection of several keeps it, for "Edit" on all of them.
  if (row >= 0 && SG_FileList_->selectionModel()->isRowSelected(row)) {
    // NoUpdate moves the current row without touching the selection; SelectFileRow() would reduce
    // it to one row.
    SG_FileList_->selectionModel()->setCurrentIndex(file_model_->index(row, 0),
                                                    QItemSelectionModel::NoUpdate);
  } else if (row >= 0) {
    SelectFileRow(row);
  }
  // A click below the last row gives -1, hence no item, and the entries set here are all disabled.
  const VoiceItem* item = ItemAt(row);
  PMB_FileRemove_->setEnabled(item && item->id != 0);
  PMB_FileEdit_->setEnabled(item != nullptr);
  PMB_FilePlay_->setEnabled(item && Playable(*item));
  PMB_FileConversion_->setEnabled(item && item->conversion.has_value());
  PM_FileList_->popup(SG_FileList_->viewport()->mapToGlobal(position));
}

void CompilerPage::SG_FileListDblClick() {
  int row = SelectedFileRow();
  // Taken before the change along with the file row, so the append and the refresh both use the
  // group that was selected at the double click.
  int group = SelectedGroup();
  if (!ItemAt(row) || group < 0)
    return;
  edits_->Record("Add to Group", [&] {
    ChangeProject(ProjectChange::kGroups, [&](VoiceProject& project) {
      project.AppendToGroup(static_cast<size_t>(group), static_cast<size_t>(row));
    });
    ShowGroupItems(group);
    UpdateMemoryUsage();
  });
}

void CompilerPage::CB_ComFmtChange() {
  edits_->Record("Compression Format", [&] {
    // Marked as a change to the items too, not just the setting, and followed by a refresh of the
    // list, the group table and the gauge.
    ChangeProject(ProjectChange::kSetting | ProjectChange::kItems, [&](VoiceProject& project) {
      project.SetCompression(CB_ComFmt_->currentIndex(),
                             [](const std::string& path) { return ReadWaveInfo(path).data_size; });
    });
    RefreshFileList(SelectedFileRow());
    RefreshGroupTable(SelectedGroupEntry());
    UpdateMemoryUsage();
  });
}

void CompilerPage::CB_AdpcmEncChange() {
  edits_->Record("ADPCM Encoder", [&] {
    // Unlike the compression format, this counts as a change to the setting alone, and the gauge
    // and the group table are left as they are.
    ChangeProject(ProjectChange::kSetting, [&](VoiceProject& project) {
      project.SetAdpcmEncoder(CB_AdpcmEnc_->currentIndex());
    });
    file_model_->Remeasure();  // the Q column measures with the encoder
  });
}

void CompilerPage::BT_PlayVoiceClick() {
  // Tested before the selection, so that a running preview can be stopped whichever row is
  // selected, even a blank one.
  if (previewing_) {
    emit StopPreviewRequested();
    return;
  }
  const VoiceItem* item = ItemAt(SelectedFileRow());
  if (!item || !Playable(*item))
    return;
  emit PlayFileRequested(QString::fromStdString(item->path));
}

}  // namespace workbench
