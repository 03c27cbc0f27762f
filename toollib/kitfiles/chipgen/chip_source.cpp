#include "chip_source.h"

#include <cstdio>
#include <set>

namespace kitfiles {
namespace {

bool Fail(std::string& error, const std::string& section, const std::string& what) {
  error = "[" + section + "] " + what;
  return false;
}

std::optional<std::uint32_t> ByteEntry(const IniFile& ini, const std::string& section,
                                       const char* entry) {
  const std::optional<std::string> text = ini.Find(section, entry);
  if (!text)
    return std::nullopt;
  const std::optional<std::int32_t> value = ParseProfileInteger(*text);
  if (!value || *value < 0 || *value > 0xFF)
    return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

bool ReadChip(const IniFile& ini, const std::string& section, ChipSource& chip,
              std::string& error) {
  chip.part_code = ini.ReadString(section, "PartCode", "");
  if (chip.part_code.size() != 7)
    return Fail(error, section, "PartCode must be seven characters");
  const std::optional<std::uint32_t> command_id = ByteEntry(ini, section, "CommandId");
  if (!command_id)
    return Fail(error, section, "CommandId must be 0x00 to 0xFF");
  chip.command_id = *command_id;
  const std::int32_t size = ini.ReadInteger(section, "Size", 0);
  if (size < 0x1000 || size > 0x1000000)
    return Fail(error, section, "Size must be 0x1000 to 0x1000000 bytes");
  chip.size = static_cast<std::uint32_t>(size);
  chip.label = ini.ReadString(section, "Label", "");
  if (chip.label.empty())
    return Fail(error, section, "Label is missing");
  if (chip.label.find_first_of("\"\\") != std::string::npos)
    return Fail(error, section, "Label must hold no double quote or backslash");
  if (!ini.ReadString(section, "Detection", "").empty()) {
    const std::optional<std::uint32_t> detection = ByteEntry(ini, section, "Detection");
    if (!detection)
      return Fail(error, section, "Detection must be empty or 0x00 to 0xFF");
    chip.detection_byte = static_cast<std::uint8_t>(*detection);
  }
  const std::optional<std::uint32_t> second = ByteEntry(ini, section, "SecondId");
  if (!second)
    return Fail(error, section, "SecondId must be 0x00 to 0xFF");
  chip.second_identification_byte = static_cast<std::uint8_t>(*second);
  chip.family_code = ini.ReadString(section, "Family", "");
  if (chip.family_code.find_first_of("\"\\") != std::string::npos)
    return Fail(error, section, "Family must hold no double quote or backslash");
  return true;
}

// Lookups go by these keys, and the writer matches chip names by their beginning.
bool CheckKeysUnique(const std::vector<ChipSource>& chips, std::string& error) {
  std::set<std::string> part_codes;
  std::set<int> detection_bytes;
  for (size_t i = 0; i < chips.size(); ++i) {
    const ChipSource& chip = chips[i];
    const std::string section = "Chip" + std::to_string(i + 1);
    if (!part_codes.insert(chip.part_code).second)
      return Fail(error, section, "PartCode " + chip.part_code + " is in two chips");
    if (chip.detection_byte && !detection_bytes.insert(*chip.detection_byte).second)
      return Fail(error, section, "Detection is in two chips");
    for (const ChipSource& other : chips) {
      if (&other != &chip && !chip.family_code.empty() &&
          other.family_code.compare(0, chip.family_code.size(), chip.family_code) == 0)
        return Fail(error, section,
                    "Family " + chip.family_code + " begins the family " + other.family_code);
    }
  }
  return true;
}

bool ReadDevices(const IniFile& ini, std::vector<ChipSource>& chips, std::string& error) {
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string section = std::string("Z") + digit;
    const std::string symbol = ini.ReadString(section, "Symbol", "");
    if (symbol.empty())
      continue;
    if (symbol.find_first_of("\"\\") != std::string::npos)
      return Fail(error, section, "Symbol must hold no double quote or backslash");
    const std::string family = ini.ReadString(section, "Family", "");
    ChipSource* named = nullptr;
    for (ChipSource& chip : chips) {
      if (!family.empty() && chip.family_code == family)
        named = &chip;
    }
    if (named == nullptr)
      return Fail(error, section, "Family " + family + " is the family of no chip");
    if (!named->section.empty())
      return Fail(error, section, "Family " + family + " is named by " + named->section + " too");
    named->section = section;
    named->device_name = symbol;
  }
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

bool ReadChipSource(const IniFile& catalogue, std::vector<ChipSource>& chips, std::string& error) {
  chips.clear();
  for (int n = 1; catalogue.FindSection("Chip" + std::to_string(n)) != nullptr; ++n) {
    ChipSource chip;
    if (!ReadChip(catalogue, "Chip" + std::to_string(n), chip, error))
      return false;
    chips.push_back(std::move(chip));
  }
  if (chips.empty())
    return Fail(error, "Chip1", "no chip section");
  return CheckKeysUnique(chips, error) && ReadDevices(catalogue, chips, error);
}

std::string ChipRowsHeader(const std::vector<ChipSource>& chips) {
  size_t largest = 0;
  for (size_t i = 0; i < chips.size(); ++i) {
    if (chips[i].size > chips[largest].size)
      largest = i;
  }
  std::string text =
      "// Generated by chipgen from the device catalogue (kitdata/devices.ini): edit that file.\n"
      "#pragma once\n\n#include <array>\n\n#include \"kitfiles/chip.h\"\n\nnamespace kitfiles {\n\n"
      "inline constexpr std::array<Chip, " +
      std::to_string(chips.size()) + "> kChips{{\n";
  for (const ChipSource& chip : chips) {
    text += "    {" + Quoted(chip.part_code) + ", " + Hex(chip.command_id) + ", " +
            Hex(chip.size - 1) + ", " + Quoted(chip.label) + ", " +
            (chip.detection_byte ? Hex(*chip.detection_byte) : std::string("std::nullopt")) + ", " +
            Hex(chip.second_identification_byte) + ", " + Quoted(chip.family_code) + ", " +
            Quoted(chip.section) + ", " + Quoted(chip.device_name) + "},\n";
  }
  text += "}};\n\ninline constexpr const Chip& kDefaultChip = kChips[" + std::to_string(largest) +
          "];\n\n}  // namespace kitfiles\n";
  return text;
}

}  // namespace kitfiles
