// Compiler page: device, trigger mode and voice output selection, the pin
// table and the application note. The lists show the project state's setting; a choice in a
// list is read by its index into the catalogue's lists, never by the list's text.
#include "ui/compiler_page.h"

#include <algorithm>
#include <filesystem>
#include <optional>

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
namespace {

// The entry of `list` at `index`, or empty text.
std::string At(const std::vector<std::string>& list, int index) {
  // An index of -1, which a combo box gives when nothing is chosen, comes back as empty text
  // rather than reading outside the list.
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)]
                                                             : std::string();
}

// The reverse of At(): a text that is not in the list gives -1, which Fill() passes on so that the
// combo box shows no choice.
int IndexIn(const std::vector<std::string>& list, const std::string& text) {
  const auto found = std::find(list.begin(), list.end(), text);
  return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// Shows `texts` with `selected` current; a list that already holds them is left filled.
void Fill(QComboBox* list, const std::vector<std::string>& texts, int selected) {
  // The counts are compared first, so the loop below can index `texts` by the list's own rows
  // without running past its end.
  bool same = list->count() == static_cast<int>(texts.size());
  for (int i = 0; same && i < list->count(); ++i)
    same = list->itemText(i).toStdString() == texts[static_cast<size_t>(i)];
  if (!same) {
    // Clearing drops the current entry, so the selection is set after the filling, for a kept list
    // and a refilled one alike. This emits index changes; ShowSetting() holds the signals back
    // around its calls.
    list->clear();
    for (const std::string& text : texts)
      list->addItem(QString::fromStdString(text));
  }
  list->setCurrentIndex(selected);
}

}  // namespace

void CompilerPage::LoadDevices() {
  // Lives to the end of the function, so it also spans the step that ApplySetting() records below.
  ProjectEdits::Restart restart(*edits_);
  {
    // Clearing and filling move the list's current index. The signals are held back for this block
    // so that no handler applies a device from a half-filled list.
    QSignalBlocker blocker(CB_Device_);
    CB_Device_->clear();
    for (const DeviceEntry& entry : settings_.devices.Entries()) {
      CB_Device_->addItem(QString::fromStdString(entry.symbol));
    }
  }
  // With an empty catalogue there is no setting to apply, but the lists and the gauge are still
  // brought in line with the state.
  if (settings_.devices.Entries().empty()) {
    ShowSetting();
    UpdateMemoryUsage();
    return;
  }
  // The first device starts with the first trigger mode and first voice output it offers; At()
  // turns an empty list into empty text.
  const DeviceEntry& first = settings_.devices.Entries().front();
  ApplySetting(first.symbol, At(TriggerModesOf(first, settings_.setup), 0),
               At(VoiceOutputsOf(first), 0), "Device");
}

// The row in CB_Device is also the index into Entries(), because LoadDevices() adds the entries in
// catalogue order. The two must keep the same order, or a choice would apply another device.
void CompilerPage::CB_DeviceChange() {
  const std::vector<DeviceEntry>& entries = settings_.devices.Entries();
  const int index = CB_Device_->currentIndex();
  if (index < 0 || index >= static_cast<int>(entries.size()))
    return;
  const DeviceEntry& entry = entries[static_cast<size_t>(index)];
  // The mode in use goes in along with the new device, so the mode and output to apply are worked
  // out from both instead of being read from lists that still show the old device's choices.
  const DeviceChangeSetting setting =
      SettingAfterDeviceChange(entry, settings_.setup, state_.TriggerMode());
  ApplySetting(entry.symbol, setting.trigger_mode, setting.voice_output, "Device");
}

// The device and the voice output are passed on as the state has them. The change still goes
// through ApplySetting(), since the mode helps to pick the description file and with it the number
// of groups.
void CompilerPage::CB_TgModeChange() {
  const DeviceEntry* entry = settings_.devices.EntryOf(state_.Device());
  if (!entry)
    return;
  ApplySetting(state_.Device(),
               At(TriggerModesOf(*entry, settings_.setup), CB_TgMode_->currentIndex()),
               state_.VoiceOutput(), "Trigger Mode");
}

// Does not go through ApplySetting(): the output plays no part in choosing the description file,
// so the group count and the pin table stay as they are and there is nothing to ask the user.
void CompilerPage::CB_VoutSelChange() {
  const DeviceEntry* entry = settings_.devices.EntryOf(state_.Device());
  if (!entry)
    return;
  const std::string output = At(VoiceOutputsOf(*entry), CB_VoutSel_->currentIndex());
  edits_->Record("Voice Output", [&] {
    state_.Change(ProjectChange::kSetting,
                  [&](ProjectSnapshot& values) { values.voice_output = output; });
  });
}

// Works in a fixed order: read the description, ask about groups that would be lost, and only then
// change the state. A refusal therefore leaves neither a changed project nor an undo step.
// ShowSetting() comes after the change because it reads everything from the state.
void CompilerPage::ApplySetting(const std::string& device, const std::string& trigger_mode,
                                const std::string& voice_output, const QString& text) {
  const DeviceEntry* entry = settings_.devices.EntryOf(device);
  const std::string pack = PackNumber(settings_.setup, trigger_mode);
  // Stays empty when the device is unknown or the mode has no pack number. The setting is then
  // stored all the same, but the groups and their grids are left alone.
  std::optional<int> group_count;
  if (entry && !pack.empty()) {
    group_count = ReadDeviceDescription(settings_.program_folder, entry->section, pack).group_count;
    if (!GroupDropAccepted(*group_count)) {
      // The user's choice is already visible in the combo box, so after a refusal the lists are
      // set back to what the state still holds.
      ShowSetting();
      return;
    }
  }
  edits_->Record(text, [&] {
    // Setting and groups change in one call, so the state does not pass through a new device with
    // the old group count.
    state_.Change(ProjectChange::kSetting | ProjectChange::kGroups, [&](ProjectSnapshot& values) {
      values.device = device;
      values.trigger_mode = trigger_mode;
      values.voice_output = voice_output;
      if (group_count)
        values.project.SetGroupCount(*group_count);
    });
    ShowSetting();
    if (group_count) {
      // The model takes up the new number of groups before a row is selected in it; the first
      // group is the one sure to be a sensible choice after the count changed.
      group_model_->Refresh();
      SelectGroup(0);
      ShowGroupItems(0);
    }
    UpdateMemoryUsage();
  });
}

bool CompilerPage::GroupDropAccepted(int group_count) {
  // Counts from 1, like the numbers in the message. With 8 groups in the new setting, a highest
  // used group of 8 needs no question, 9 asks about "group 9", and 12 asks about "groups 9 to 12".
  int highest = state_.Project().HighestUsedGroup();
  if (highest <= group_count)
    return true;
  std::string groups = group_count + 1 == highest ? "group " + std::to_string(highest)
                                                  : "groups " + std::to_string(group_count + 1) +
                                                        " to " + std::to_string(highest);
  std::string text = "The new setting has " + std::to_string(group_count) +
                     " voice groups: the entries of " + groups + " will be removed. Remove them?";
  // Whatever answer is not a plain yes counts as a refusal.
  return prompts_.ShowMessage(text, "Warning!", PromptIcon::kWarning, PromptButtons::kYesNo) ==
         PromptAnswer::kYes;
}

void CompilerPage::ShowSetting() {
  // Held to the end of the function: the three lists are being set from the state, and their
  // handlers would otherwise treat that as choices by the user and record new steps.
  QSignalBlocker device_blocker(CB_Device_);
  QSignalBlocker mode_blocker(CB_TgMode_);
  QSignalBlocker output_blocker(CB_VoutSel_);
  const std::vector<DeviceEntry>& entries = settings_.devices.Entries();
  // Stays -1 when the catalogue lacks the state's device; the list then shows no choice, and the
  // two lists below are emptied.
  int device_index = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].symbol == state_.Device())
      device_index = static_cast<int>(i);
  }
  CB_Device_->setCurrentIndex(device_index);
  const DeviceEntry* entry = settings_.devices.EntryOf(state_.Device());
  const std::vector<std::string> modes =
      entry ? TriggerModesOf(*entry, settings_.setup) : std::vector<std::string>{};
  const std::vector<std::string> outputs =
      entry ? VoiceOutputsOf(*entry) : std::vector<std::string>{};
  Fill(CB_TgMode_, modes, IndexIn(modes, state_.TriggerMode()));
  Fill(CB_VoutSel_, outputs, IndexIn(outputs, state_.VoiceOutput()));
  const std::string pack = PackNumberText();
  // Without a known device and pack number there is no description to read, and the table keeps
  // the pins it showed before.
  if (entry && !pack.empty())
    ShowPinTable(ReadDeviceDescription(settings_.program_folder, entry->section, pack));
}

void CompilerPage::ShowPinTable(const DeviceDescription& description) {
  // The table has two rows, so a count outside 0 to 2 is brought into that range: 5 marks both
  // rows as headers, -1 marks none.
  int fixed_rows = std::clamp(description.fixed_rows, 0, 2);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 11; ++column) {
      // The cells are made anew at each call. setItem() hands them to the table, which deletes the
      // item it held in that place, so header looks from the device before do not linger.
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
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined, or that names
  // a folder, is reported like a missing note.
  if (!std::filesystem::is_regular_file(path, error)) {
    ShowStatus(QString::fromStdString("Application note not found: " + path));
    return;
  }
  if (!prompts_.OpenExternally(path)) {
    ShowStatus(QString::fromStdString("No PDF viewer could open " + path));
  }
}

}  // namespace workbench
