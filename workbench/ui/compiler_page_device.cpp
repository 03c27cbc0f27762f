// Compiler page: device, trigger mode and voice output selection, the pin
// table and the application note.
#include "ui/compiler_page.h"

#include <filesystem>

#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>

#include "core/prompts.h"
#include "core/text_util.h"
#include "ui/grid_models.h"
#include "ui/project_edits.h"

namespace workbench {

// Fills the device, trigger mode and voice output lists from the settings and carries the choice
// through to the pin table and the number of voice groups. A change of device refills the two
// dependent lists and then applies the mode; a change of mode goes straight to applying it.
// Applying is refused when the user wants to keep group entries that it would drop, and the lists
// then return to applied_device_ and applied_mode_, which are recorded only after an apply has
// gone through. The application note is found from the same device and pack number.
void CompilerPage::LoadDevices() {
  ProjectEdits::Restart restart(*edits_);
  {
    QSignalBlocker blocker(CB_Device_);
    CB_Device_->clear();
    for (const DeviceEntry& entry : settings_.devices.Entries()) {
      CB_Device_->addItem(QString::fromStdString(entry.symbol));
    }
    if (CB_Device_->count() > 0)
      CB_Device_->setCurrentIndex(0);
  }
  // Called directly, since the blocker held back the combo box's signals during the refill.
  CB_DeviceChange();
}

void CompilerPage::CB_DeviceChange() {
  const DeviceEntry* entry = settings_.devices.EntryOf(DeviceSymbol());
  if (!entry)
    return;
  edits_->Record("Device", [&] {
    // Read before FillDeviceLists clears the list, so that a refused change can put the old output
    // back.
    QString output_before = CB_VoutSel_->currentText();
    FillDeviceLists(*entry);
    if (!ApplyTriggerMode())
      KeepAppliedSelection(output_before);
    UpdateMemoryUsage();
  });
}

void CompilerPage::FillDeviceLists(const DeviceEntry& entry) {
  CB_VoutSel_->clear();
  for (const std::string& output : VoiceOutputsOf(entry)) {
    CB_VoutSel_->addItem(QString::fromStdString(output));
  }
  if (CB_VoutSel_->count() > 0)
    CB_VoutSel_->setCurrentIndex(0);

  // A refill would otherwise signal mode changes from a half-filled list; the callers apply or
  // restore the mode themselves afterwards.
  QSignalBlocker blocker(CB_TgMode_);
  QString remembered = CB_TgMode_->currentText();
  CB_TgMode_->clear();
  for (const std::string& mode : TriggerModesOf(entry, settings_.setup)) {
    CB_TgMode_->addItem(QString::fromStdString(mode));
  }
  // The mode carries over when the new device offers the same text, whatever its case; otherwise
  // findText gives -1 and the first mode is taken.
  int same = CB_TgMode_->findText(remembered, Qt::MatchFixedString);
  if (CB_TgMode_->count() > 0)
    CB_TgMode_->setCurrentIndex(same >= 0 ? same : 0);
}

void CompilerPage::CB_TgModeChange() {
  edits_->Record("Trigger Mode", [&] {
    if (!ApplyTriggerMode())
      KeepAppliedSelection(CB_VoutSel_->currentText());
  });
}

// False means only that the user refused to lose group entries. Without a device entry or a pack
// number there is nothing to apply, and true keeps the callers from rolling the lists back.
bool CompilerPage::ApplyTriggerMode() {
  const DeviceEntry* entry = settings_.devices.EntryOf(DeviceSymbol());
  std::string pack = PackNumberText();
  if (!entry || pack.empty())
    return true;
  DeviceDescription description =
      ReadDeviceDescription(settings_.program_folder, entry->section, pack);
  // Asked before anything changes, so a refusal leaves the project and the pin table as they were.
  if (!GroupDropAccepted(description.group_count))
    return false;
  ShowPinTable(description);
  project_.SetGroupCount(description.group_count);
  group_model_->Refresh();
  SelectGroup(0);
  ShowGroupItems(0);
  UpdateMemoryUsage();
  applied_device_ = CB_Device_->currentText();
  applied_mode_ = CB_TgMode_->currentText();
  return true;
}

// Groups count from 1 here, so group_count is also the last group that stays. With 8 groups left
// and 10 the highest used, the text names "groups 9 to 10"; with 9 the highest, just "group 9".
bool CompilerPage::GroupDropAccepted(int group_count) {
  int highest = project_.HighestUsedGroup();
  if (highest <= group_count)
    return true;
  std::string groups = group_count + 1 == highest ? "group " + std::to_string(highest)
                                                  : "groups " + std::to_string(group_count + 1) +
                                                        " to " + std::to_string(highest);
  std::string text = "The new setting has " + std::to_string(group_count) +
                     " voice groups: the entries of " + groups + " will be removed. Remove them?";
  return prompts_.ShowMessage(text, "Warning!", PromptIcon::kWarning, PromptButtons::kYesNo) ==
         PromptAnswer::kYes;
}

// The order matters: the device decides which modes and outputs are listed, and their old texts
// can be selected only once they are back in the lists.
void CompilerPage::KeepAppliedSelection(const QString& voice_output) {
  const DeviceEntry* entry = settings_.devices.EntryOf(applied_device_.toStdString());
  QSignalBlocker device_blocker(CB_Device_);
  QSignalBlocker mode_blocker(CB_TgMode_);
  CB_Device_->setCurrentText(applied_device_);
  if (entry)
    FillDeviceLists(*entry);
  CB_TgMode_->setCurrentText(applied_mode_);
  CB_VoutSel_->setCurrentText(voice_output);
  std::string pack = PackNumberText();
  if (entry && !pack.empty()) {
    ShowPinTable(ReadDeviceDescription(settings_.program_folder, entry->section, pack));
  }
}

void CompilerPage::ShowPinTable(const DeviceDescription& description) {
  // The table has two rows, so a count of 3 gives two header rows and -1 gives none.
  int fixed_rows = std::clamp(description.fixed_rows, 0, 2);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 11; ++column) {
      auto* cell = new QTableWidgetItem(QString::fromStdString(
          description.pins[static_cast<size_t>(row)][static_cast<size_t>(column)]));
      cell->setTextAlignment(Qt::AlignCenter);
      if (row < fixed_rows) {
        // Header rows look like the grids' own headers.
        cell->setBackground(palette().button());
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
      }
      // The table takes ownership of the cell and deletes the one it replaces.
      SG_IOSetting_->setItem(row, column, cell);
    }
  }
}

void CompilerPage::BT_AppNoteClick() {
  const DeviceEntry* entry = settings_.devices.EntryOf(DeviceSymbol());
  std::string pack = PackNumberText();
  if (!entry || pack.empty())
    return;
  std::string path = settings_.program_folder + "/" + DeviceFolder(entry->section, pack) +
                     ApplicationNoteName(entry->section, pack);
  // With an error code the check does not throw: a path that cannot be read counts as not found.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    ShowStatus(QString::fromStdString("Application note not found: " + path));
    return;
  }
  if (!prompts_.OpenExternally(path)) {
    ShowStatus(QString::fromStdString("No PDF viewer could open " + path));
  }
}

}  // namespace workbench
