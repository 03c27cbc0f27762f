/*
 * Builds the list of devices from parsed settings and answers what each one offers: trigger modes,
 * voice outputs, parameter bytes and file names. Load fills the entries that the class's lookups
 * then search in order; the free functions keep no state and work from what they are passed.
 * PackNumber turns a chosen mode text into a number, which together with the section's digit forms
 * folder and file names, and ReadDeviceDescription builds its path from these. Voice outputs
 * convert to text and back, and FillParameterTable matches them as values, not as text.
 */
#include "core/device_catalogue.h"

#include <algorithm>

#include "core/text_util.h"
#include "kitfiles/chip_table.h"

namespace workbench {
namespace {

// The bit is a mask, not a position, and does not follow the entry's number: 16 belongs to Pack05.
// A pack value of 17 (16 + 1) therefore offers Pack01 and Pack05.
struct PackBit {
  int32_t bit;
  std::string_view entry;
  std::string_view number;
};
constexpr std::array<PackBit, 4> kPackBits = {{
    {1, "Pack01", "1"},
    {2, "Pack02", "2"},
    {16, "Pack05", "5"},
    {128, "Pack08", "8"},
}};

// The trailing space is part of the prefix: the level's digits are appended directly when writing
// and start directly behind it when parsing.
constexpr std::string_view kPwmText = "VOUT[PWM] - Level ";
constexpr std::string_view kDacText = "COUT[DAC]";
// Vout comes from a settings file: a runaway value must not flood the list.
constexpr int kMostLevels = 99;

// Equality compares the level as well, so every DAC value has to carry level 0 to match the DAC
// rows of kParameterRows.
constexpr VoiceOutput kDac{VoiceOutput::Kind::kDac, 0};
constexpr VoiceOutput Pwm(int level) { return {VoiceOutput::Kind::kPwm, level}; }

struct ParameterRow {
  std::string_view section;
  VoiceOutput output;
  uint8_t first;
  uint8_t second;
};
// Each section and output pair occurs once. A pair without a row, such as Z4 with level 4, leaves
// the parameter table at 0xFF.
constexpr std::array<ParameterRow, 11> kParameterRows = {{
    {"Z4", kDac, 0xCC, 0xFF},
    {"Z4", Pwm(1), 0x4C, 0xFF},
    {"Z4", Pwm(2), 0x2C, 0xFF},
    {"Z4", Pwm(3), 0x6C, 0xFF},
    {"Z6", kDac, 0x0C, 0x4C},
    {"Z6", Pwm(1), 0x08, 0xDE},
    {"Z6", Pwm(2), 0x08, 0x5E},
    {"Z6", Pwm(3), 0x08, 0x5D},
    {"Z6", Pwm(4), 0x08, 0x3D},
    {"Z6", Pwm(5), 0x08, 0x3C},
    {"Z6", Pwm(6), 0x08, 0x7C},
}};

// The digit of a device section ("1" of "Z1").
std::string_view SectionDigit(std::string_view section) { return SafeSubstr(section, 1, 1); }

}  // namespace

void DeviceCatalogue::Load(const IniFile& setup) {
  // A second Load replaces the earlier list instead of adding to it.
  entries_.clear();
  for (int i = 0; i < kMaxDevices; ++i) {
    std::string section = "Z" + std::to_string(i);
    std::string symbol = setup.ReadString(section, "Symbol", "");
    if (symbol.empty())
      continue;
    DeviceEntry entry;
    entry.symbol = symbol;
    entry.section = section;
    entry.size = setup.ReadInteger(section, "Size", 0);
    entry.vout = setup.ReadInteger(section, "Vout", 0);
    // Any non-zero number switches the DAC output on; a missing key reads as 0, so it stays off.
    entry.cout = setup.ReadInteger(section, "Cout", 0) != 0;
    entry.pack = setup.ReadInteger(section, "Pack", 0);
    entries_.push_back(std::move(entry));
  }
}

// The pointer refers into entries_, so it must not be kept across another Load. It is null for an
// unknown symbol.
const DeviceEntry* DeviceCatalogue::EntryOf(std::string_view symbol) const {
  int index = DeviceIndexOf(symbol);
  return index < 0 ? nullptr : &entries_[static_cast<size_t>(index)];
}

// The result is a position in the filled list, not the section's number: when Z0 has no Symbol,
// the device of Z1 gets index 0.
int DeviceCatalogue::DeviceIndexOf(std::string_view symbol) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].symbol == symbol)
      return static_cast<int>(i);
  }
  return -1;
}

std::string DeviceCatalogue::DeviceSectionOf(std::string_view symbol) const {
  const DeviceEntry* entry = EntryOf(symbol);
  return entry ? entry->section : std::string();
}

std::string DeviceCatalogue::DeviceSymbolOf(std::string_view section) const {
  for (const DeviceEntry& entry : entries_) {
    if (entry.section == section)
      return entry.symbol;
  }
  return {};
}

// An entry whose section has no Size gives 0, which keeps it apart from the -1 of a section that
// is not in the list.
int32_t DeviceCatalogue::DeviceSizeOf(std::string_view section) const {
  for (const DeviceEntry& entry : entries_) {
    if (entry.section == section)
      return entry.size;
  }
  return -1;
}

std::string DeviceCatalogue::SupportedList() const {
  std::string list;
  for (const DeviceEntry& entry : entries_)
    list += entry.symbol + "/ ";
  // Symbols A and B give "A/ B/ ", cut to "A/ B". An empty list must skip the cut, as size() - 2
  // would wrap around to a huge length.
  if (list.size() >= 2)
    list.resize(list.size() - 2);
  return list;
}

std::string FamilyOfSection(std::string_view section) {
  // The kitfiles prefix selects the chip table's function; a bare name would call this function
  // again without end.
  const kitfiles::Chip* family = kitfiles::FamilyOfSection(section);
  return family ? std::string(family->family_code) : std::string();
}

std::string SectionOfFamily(std::string_view text) {
  const kitfiles::Chip* family = kitfiles::FamilyAtStartOf(text);
  return family ? std::string(family->section) : std::string();
}

std::vector<std::string> TriggerModesOf(const DeviceEntry& entry, const IniFile& setup) {
  std::vector<std::string> modes;
  for (const PackBit& bit : kPackBits) {
    if ((entry.pack & bit.bit) == 0)
      continue;
    modes.push_back(setup.ReadString("PackName", bit.entry, bit.entry));
  }
  return modes;
}

std::string PackNumber(const IniFile& setup, std::string_view mode_text) {
  // The comparison is exact, case included, and the first match wins: if Pack01 and Pack02 had the
  // same name, the answer would be "1".
  for (const PackBit& bit : kPackBits) {
    if (setup.ReadString("PackName", bit.entry, "") == mode_text)
      return std::string(bit.number);
  }
  return {};
}

std::string VoiceOutputText(const VoiceOutput& output) {
  if (output.kind == VoiceOutput::Kind::kDac)
    return std::string(kDacText);
  return std::string(kPwmText) + std::to_string(output.level);
}

std::optional<VoiceOutput> VoiceOutputOfText(std::string_view text) {
  if (text == kDacText)
    return kDac;
  if (text.substr(0, kPwmText.size()) != kPwmText)
    return std::nullopt;
  // The prefix has matched, so its length is a valid start position here. In the test above,
  // substr from 0 accepts a text shorter than the prefix.
  const std::optional<int64_t> level = ParseDecimal(text.substr(kPwmText.size()));
  // The range is checked on the 64-bit value, before the cast to int could cut it.
  if (!level || *level < 1 || *level > kMostLevels)
    return std::nullopt;
  const VoiceOutput output = Pwm(static_cast<int>(*level));
  // One text per output: "Level 02" names none.
  if (VoiceOutputText(output) != text)
    return std::nullopt;
  return output;
}

std::vector<VoiceOutput> VoiceOutputChoicesOf(const DeviceEntry& entry) {
  std::vector<VoiceOutput> outputs;
  // A Vout of -3 gives no levels and 500 gives 99. VoiceOutputOfText uses the same upper limit, so
  // the texts of all levels listed here can be read back.
  const int32_t levels = std::clamp(entry.vout, 0, kMostLevels);
  for (int32_t level = 1; level <= levels; ++level)
    outputs.push_back(Pwm(level));
  if (entry.cout)
    outputs.push_back(kDac);
  return outputs;
}

std::vector<std::string> VoiceOutputsOf(const DeviceEntry& entry) {
  std::vector<std::string> texts;
  for (const VoiceOutput& output : VoiceOutputChoicesOf(entry))
    texts.push_back(VoiceOutputText(output));
  return texts;
}

std::array<uint8_t, 32> FillParameterTable(std::string_view section,
                                           const std::optional<VoiceOutput>& voice_output) {
  std::array<uint8_t, 32> table;
  // The array starts uninitialised, so the fill must come before the rows are applied.
  table.fill(0xFF);
  for (const ParameterRow& row : kParameterRows) {
    // An empty voice_output differs from every row's output, so nullopt falls through to the plain
    // 0xFF table. Z4 with level 2 gives 0x2C, 0xFF and then thirty more bytes of 0xFF.
    if (row.section != section || row.output != voice_output)
      continue;
    table[0] = row.first;
    table[1] = row.second;
  }
  return table;
}

std::string DeviceFolder(std::string_view section, std::string_view pack_number) {
  // Only the second character of the section is used: "Z4" with pack "5" gives "bin/4x5/".
  return "bin/" + std::string(SectionDigit(section)) + "x" + std::string(pack_number) + "/";
}

std::string DescriptionFileName(std::string_view section, std::string_view pack_number) {
  return std::string(SectionDigit(section)) + "x" + std::string(pack_number) + ".ini";
}

std::string ApplicationNoteName(std::string_view section, std::string_view pack_number) {
  return "Z" + std::string(SectionDigit(section)) + "x" + std::string(pack_number) + ".pdf";
}

std::string ProgramFileName(std::string_view section, std::string_view compression_code,
                            std::string_view pack_number) {
  // Section "Z4", compression code "2" and pack "5" give "Z425.pgm".
  return "Z" + std::string(SectionDigit(section)) + std::string(compression_code) +
         std::string(pack_number) + ".pgm";
}

DeviceDescription ReadDeviceDescription(const IniFile& description) {
  DeviceDescription result;
  result.offset_text = description.ReadString("Global", "Offset", "");
  result.fixed_rows = description.ReadInteger("Global", "Fixed", 1);
  result.group_count = std::max(1, description.ReadInteger("Global", "MaxSec", 1));
  // Both loop limits must match the dimensions of DeviceDescription::pins, which is indexed
  // without a bounds check. A cell missing from the file becomes empty text.
  for (int line = 0; line < 2; ++line) {
    std::string section = "Line" + std::to_string(line);
    for (int cell = 0; cell < 11; ++cell) {
      result.pins[static_cast<size_t>(line)][static_cast<size_t>(cell)] =
          description.ReadString(section, "Cell" + ZeroPadded(cell, 2), "");
    }
  }
  return result;
}

DeviceDescription ReadDeviceDescription(const std::string& program_folder, std::string_view section,
                                        std::string_view pack_number) {
  std::string path = program_folder + "/" + DeviceFolder(section, pack_number) +
                     DescriptionFileName(section, pack_number);
  return ReadDeviceDescription(IniFile(path));
}

DeviceChangeSetting SettingAfterDeviceChange(const DeviceEntry& entry, const IniFile& setup,
                                             std::string_view mode_before) {
  DeviceChangeSetting setting;
  const std::vector<std::string> modes = TriggerModesOf(entry, setup);
  if (!modes.empty())
    setting.trigger_mode = modes.front();
  // The first mode is already set as the fallback, and a match replaces it. The offered spelling
  // is stored rather than mode_before, because PackNumber later compares exactly.
  for (const std::string& offered : modes) {
    if (EqualsIgnoringCase(offered, mode_before)) {
      setting.trigger_mode = offered;
      break;
    }
  }
  const std::vector<std::string> outputs = VoiceOutputsOf(entry);
  if (!outputs.empty())
    setting.voice_output = outputs.front();
  return setting;
}

}  // namespace workbench
