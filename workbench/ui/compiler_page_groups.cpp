// Compiler page: the group list, the group settings panel and the group item
// table with its pop-up.
#include "ui/compiler_page.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "ui/grid_models.h"
#include "ui/project_edits.h"

namespace workbench {

// Shows the voice groups and the entries of the selected one, edits a group's settings in a panel
// over the list, and removes, moves and switches entries. Selecting a group loads it into
// table_model_, and the entry actions then take their group from that model rather than from the
// list. The entry edits share EditSelectedEntry, which records the step and chooses the row to
// select afterwards. Settings and entries are both changed inside edits_->Record, so each can be
// undone.
int CompilerPage::SelectedGroup() const { return SG_GrpList_->currentIndex().row(); }

int CompilerPage::SelectedGroupEntry() const { return SG_GrpTab_->currentIndex().row(); }

void CompilerPage::SelectGroup(int group) {
  if (group < 0 || group >= group_model_->rowCount())
    return;
  SG_GrpList_->setCurrentIndex(group_model_->index(group, 0));
}

void CompilerPage::SelectGroupEntry(int row) {
  if (row < 0 || row >= table_model_->rowCount())
    return;
  SG_GrpTab_->setCurrentIndex(table_model_->index(row, 0));
}

void CompilerPage::ShowGroupItems(int group) { table_model_->ShowGroup(group); }

// A row past the end falls back to the last one; on an empty table that is -1, which
// SelectGroupEntry ignores.
void CompilerPage::RefreshGroupTable(int select_row) {
  table_model_->Refresh();
  SelectGroupEntry(std::min(select_row, table_model_->rowCount() - 1));
}

// Paths keep the order of the entries, and a voice entered twice is listed twice. Mutes and ids
// without an item are skipped, so voice, mute, voice gives two paths and a group of mutes gives
// none.
QStringList CompilerPage::GroupPreviewPaths(int group) const {
  QStringList paths;
  if (group < 0 || group >= project_.GroupCount())
    return paths;
  for (const GroupEntry& entry : project_.Groups()[static_cast<size_t>(group)].entries) {
    std::optional<size_t> index = project_.IndexOfId(entry.id);
    if (!index || project_.Item(*index).IsMute())
      continue;
    paths << QString::fromStdString(project_.Item(*index).path);
  }
  return paths;
}

void CompilerPage::SG_GrpListSelectCell(int row) { ShowGroupItems(row); }

void CompilerPage::SG_GrpListDblClick() {
  int group = SelectedGroup();
  if (group < 0)
    return;
  const VoiceGroup& settings = project_.Groups()[static_cast<size_t>(group)];
  // Both buttons of a pair are set, because Qt does not let the checked button of an exclusive
  // pair be unchecked by itself; checking its partner does that. Any text other than kLevel shows
  // as edge, and the two pairs below work the same way.
  RB_Edge_->setChecked(settings.edge != kLevel);
  // Found by object name, so these names must match the ones given where the buttons are created.
  RG_Lvl_->findChild<QRadioButton*>("RG_Lvl_0")->setChecked(settings.edge == kLevel);
  RB_Holdable_->setChecked(settings.hold != kUnHoldable);
  RG_Hld_->findChild<QRadioButton*>("RG_Hld_0")->setChecked(settings.hold == kUnHoldable);
  RB_Retrigger_->setChecked(settings.retrigger != kNonRetrigger);
  RG_Rtg_->findChild<QRadioButton*>("RG_Rtg_0")->setChecked(settings.retrigger == kNonRetrigger);
  group_set_name_->setText(group_model_->index(group, 0).data().toString());
  PL_GrpSet_->show();
  PL_GrpSet_->raise();
  // Locked so that the selected group is still the one shown in the panel when BT_GrpSetOKClick
  // asks for it again.
  SG_GrpList_->setEnabled(false);
}

void CompilerPage::BT_GrpSetOKClick() {
  int group = SelectedGroup();
  if (group >= 0) {
    edits_->Record("Group Settings", [&] {
      VoiceGroup& settings = project_.MutableGroup(static_cast<size_t>(group));
      settings.edge = std::string(RB_Edge_->isChecked() ? kEdge : kLevel);
      settings.hold = std::string(RB_Holdable_->isChecked() ? kHoldable : kUnHoldable);
      settings.retrigger = std::string(RB_Retrigger_->isChecked() ? kRetrigger : kNonRetrigger);
      group_model_->Refresh();
      SelectGroup(group);
    });
  }
  // Closes the panel just as Cancel does; by now the settings are written.
  BT_GrpSetCnlClick();
}

void CompilerPage::BT_GrpSetCnlClick() {
  PL_GrpSet_->hide();
  SG_GrpList_->setEnabled(true);
}

void CompilerPage::SG_GrpListMouseDown(const QPoint& position) {
  int row = SG_GrpList_->indexAt(position).row();
  if (row < 0)
    return;
  SelectGroup(row);
  PM_GrpList_->popup(SG_GrpList_->viewport()->mapToGlobal(position));
}

void CompilerPage::SG_GrpTabMouseDown(const QPoint& position) {
  int row = SG_GrpTab_->indexAt(position).row();
  if (row < 0)
    return;
  SelectGroupEntry(row);
  const int group = table_model_->Group();
  int entries =
      group < 0 ? 0
                : static_cast<int>(project_.Groups()[static_cast<size_t>(group)].entries.size());
  // With 3 entries, row 0 cannot move up and row 2 cannot move down, as 2 + 1 is not below 3. A
  // row at or past the entry count gets no menu.
  PMB_MoveUp_->setEnabled(row != 0);
  PMB_MoveDn_->setEnabled(row + 1 < entries);
  if (row < entries)
    PM_GrpTab_->popup(SG_GrpTab_->viewport()->mapToGlobal(position));
}

// Edit points to a VoiceProject method that takes a group and an entry index. moved_by is how far
// that method shifts the entry: -1 for up, 1 for down.
template <typename Edit>
void CompilerPage::EditSelectedEntry(const QString& text, Edit edit, int moved_by) {
  int group = table_model_->Group();
  int row = SelectedGroupEntry();
  if (group < 0 || row < 0)
    return;
  // Counted before the edit, since a removal shortens the list.
  const int entries =
      static_cast<int>(project_.Groups()[static_cast<size_t>(group)].entries.size());
  edits_->Record(text,
                 [&] { (project_.*edit)(static_cast<size_t>(group), static_cast<size_t>(row)); });
  // A moved entry stays selected; otherwise the selection keeps its row number.
  const int target = row + moved_by;
  // Moving row 1 of 3 up selects row 0. Moving row 2 down gives target 3, outside the entries, so
  // row 2 stays selected.
  RefreshGroupTable(row < entries && target >= 0 && target < entries ? target : row);
}

void CompilerPage::PMB_GrpRemoveClick() {
  EditSelectedEntry("Remove", &VoiceProject::RemoveEntry);
  // Removal takes an entry out of the group, so the gauge is updated here; the moves keep the same
  // entries and skip it.
  UpdateMemoryUsage();
}

void CompilerPage::PMB_MoveUpClick() {
  EditSelectedEntry("Move Up", &VoiceProject::MoveEntryUp, -1);
}

void CompilerPage::PMB_MoveDnClick() {
  EditSelectedEntry("Move Down", &VoiceProject::MoveEntryDown, 1);
}

void CompilerPage::SG_GrpTabDblClick() {
  EditSelectedEntry("Busy Enable", &VoiceProject::ToggleBusy);
}

void CompilerPage::PMB_GrpPlayClick() {
  // The caption serves as the state: anything but "Play" is taken as a running preview, so a new
  // caption has to be changed here as well.
  if (BT_PlayVoice_->text() != "Play") {
    emit StopPreviewRequested();
    return;
  }
  emit PlayGroupRequested(GroupPreviewPaths(table_model_->Group()));
}

}  // namespace workbench
