#include "device_table.h"

#include <optional>

#include "kitfiles/chip_table.h"

namespace kitdata {
namespace {

// Splits at each '|' and wants exactly 11 cells, thus 10 bars. Empty cells count: "a||b" has three
// cells, the middle one empty. An empty text is one empty cell, so an absent line is rejected too.
std::optional<PinRow> SplitPinRow(const std::string& text) {
  PinRow row;
  size_t column = 0;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    // Checked before the store, so a twelfth cell is refused instead of written past the array.
    if (column >= row.size())
      return std::nullopt;
    row[column++] = text.substr(start, bar == std::string::npos ? bar : bar - start);
    if (bar == std::string::npos)
      break;
    start = bar + 1;
  }
  if (column != row.size())
    return std::nullopt;
  return row;
}

bool Fail(std::string& error, const std::string& where, const std::string& what) {
  error = "[" + where + "] " + what;
  return false;
}

bool LoadMode(const kitfiles::IniFile& ini, const TriggerModeSlot& slot, TriggerMode& mode,
              std::string& error) {
  // Adding 4 skips "Pack": entry "Pack05" is described in section "Mode05".
  const std::string section = std::string("Mode") + (slot.entry + 4);
  mode.entry = slot.entry;
  mode.bit = slot.bit;
  mode.pack_number = slot.pack_number;
  mode.name = ini.ReadString(section, "Name", "");
  if (mode.name.empty())
    return Fail(error, section, "Name is missing");
  // The default -1 equals no slot's bit, so an absent Bit fails like a wrong one.
  if (ini.ReadInteger(section, "Bit", -1) != slot.bit)
    return Fail(error, section, "Bit must match");
  mode.fixed_rows = static_cast<int>(ini.ReadInteger(section, "Fixed", -1));
  if (mode.fixed_rows != 0 && mode.fixed_rows != 1) {
    return Fail(error, section, "Fixed must be 0 or 1");
  }
  const std::optional<PinRow> line0 = SplitPinRow(ini.ReadString(section, "Line0", ""));
  const std::optional<PinRow> line1 = SplitPinRow(ini.ReadString(section, "Line1", ""));
  if (!line0 || !line1)
    return Fail(error, section, "Line0 and Line1 need 11 cells each");
  mode.line0 = *line0;
  mode.line1 = *line1;
  return true;
}

bool LoadFolder(const kitfiles::IniFile& ini, const Device& device, const TriggerMode& mode,
                DeviceFolder& folder, std::string& error) {
  // Keeps the address, so mode must be an element of the table's modes, not a passing copy.
  folder.mode = &mode;
  folder.name = std::string(1, device.digit) + "x" + std::to_string(mode.pack_number);
  if (ini.FindSection(folder.name) == nullptr) {
    return Fail(error, folder.name, "device folder section is missing");
  }
  const std::string offset_text = ini.ReadString(folder.name, "Offset", "");
  // Text that does not parse gives no value and fails the range test below. "0A00" gives 2560,
  // which is 8 * 320, and passes.
  const std::optional<long long> offset = kitfiles::ParseHexDigits(offset_text);
  // Room below Offset for the largest block, a program and the 32 parameter bytes.
  if (!offset || *offset < 0x200 || *offset > 0x10000 || *offset % 8 != 0) {
    return Fail(error, folder.name, "Offset must be hexadecimal, 200 to 10000, a multiple of 8");
  }
  // The workbench writes Offset into the voice script as "<Offset>h"; a number there must
  // begin with a decimal digit, or the compiler reads a name.
  if (offset_text.empty() || offset_text[0] < '0' || offset_text[0] > '9') {
    return Fail(error, folder.name, "Offset must begin with a decimal digit (0A00, not A00)");
  }
  if (*offset >= device.size)
    return Fail(error, folder.name, "Offset lies beyond the chip");
  folder.offset = static_cast<std::uint32_t>(*offset);
  folder.max_sec = static_cast<int>(ini.ReadInteger(folder.name, "MaxSec", 0));
  if (folder.max_sec < 1 || folder.max_sec > 255) {
    return Fail(error, folder.name, "MaxSec must be 1 to 255");
  }
  return true;
}

bool LoadDevice(const kitfiles::IniFile& ini, const std::vector<TriggerMode>& modes, char digit,
                Device& device, std::string& error) {
  device.section = std::string("Z") + digit;
  device.digit = digit;
  const std::string& section = device.section;
  device.symbol = ini.ReadString(section, "Symbol", "");
  if (device.symbol.empty())
    return Fail(error, section, "Symbol is missing");
  device.vout = static_cast<int>(ini.ReadInteger(section, "Vout", -1));
  device.cout = static_cast<int>(ini.ReadInteger(section, "Cout", -1));
  device.pack = static_cast<int>(ini.ReadInteger(section, "Pack", 0));
  if (device.vout < 0 || device.vout > 9 || device.cout < 0 || device.cout > 1) {
    return Fail(error, section, "Vout must be 0 to 9 and Cout 0 or 1");
  }
  device.family = ini.ReadString(section, "Family", "");
  const kitfiles::Chip* chip = kitfiles::FamilyOfCode(device.family);
  if (chip == nullptr)
    return Fail(error, section, "Family is not a family code");
  // The programs' chip table is generated from this catalogue; one made from another would
  // give the writer other device names than the workbench.
  if (chip->section != section || chip->device_name != device.symbol)
    return Fail(error, section, "the chip table was generated from another device catalogue");
  device.size = static_cast<std::int32_t>(chip->Size());
  device.level = static_cast<int>(ini.ReadInteger(section, "Level", 0));
  device.freq_adjust = static_cast<int>(ini.ReadInteger(section, "FreqAdj", -1));
  if (device.level != 1 && device.level != 2)
    return Fail(error, section, "Level must be 1 or 2");
  if (device.freq_adjust < 0 || device.freq_adjust > 255 ||
      (device.level == 2) != (device.freq_adjust > 0)) {
    return Fail(error, section, "FreqAdj must be 1 to 255 for level 2 and 0 for level 1");
  }
  for (const TriggerMode& mode : modes) {
    if ((device.pack & mode.bit) == 0)
      continue;
    DeviceFolder folder;
    if (!LoadFolder(ini, device, mode, folder, error))
      return false;
    device.folders.push_back(folder);
  }
  if (device.folders.empty())
    return Fail(error, section, "Pack offers no trigger mode");
  return true;
}

}  // namespace

bool LoadDeviceTable(const kitfiles::IniFile& ini, DeviceTable& table, std::string& error) {
  table.modes.clear();
  table.devices.clear();
  table.modes.reserve(std::size(kTriggerModeSlots));
  // The modes must be complete before the first folder takes an address among them, and must not
  // grow afterwards. Moving the table keeps the pointers valid, as a moved vector hands over its
  // elements where they are.
  for (const TriggerModeSlot& slot : kTriggerModeSlots) {
    TriggerMode mode;
    if (!LoadMode(ini, slot, mode, error))
      return false;
    table.modes.push_back(mode);
  }
  for (char digit = '0'; digit <= '9'; ++digit) {
    if (ini.FindSection(std::string("Z") + digit) == nullptr)
      continue;
    Device device;
    if (!LoadDevice(ini, table.modes, digit, device, error))
      return false;
    table.devices.push_back(std::move(device));
  }
  if (table.devices.empty())
    return Fail(error, "Z0..Z9", "no device section");
  return true;
}

// vout counts levels: 2 with cout 1 gives Level 1, Level 2, then COUT[DAC]. Both 0 give an empty
// list.
std::vector<std::string> VoiceOutputs(const Device& device) {
  std::vector<std::string> outputs;
  for (int level = 1; level <= device.vout; ++level) {
    outputs.push_back("VOUT[PWM] - Level " + std::to_string(level));
  }
  if (device.cout != 0)
    outputs.push_back("COUT[DAC]");
  return outputs;
}

}  // namespace kitdata
