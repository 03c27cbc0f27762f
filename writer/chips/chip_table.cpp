#include "chips/chip_table.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

namespace writer {
namespace {

struct ChipRow {
  ChipRecord record;
  bool detectable;
  uint8_t detection_byte;
};

// Row 1 is kept although no detection byte or name reaches it.
constexpr std::array<ChipRow, 8> kChipRows{{
    {{"EVX1004", 0x80, 0xFFF, "   _Nzz1004   "}, false, 0},
    {{"EVX1032", 0x81, 0x7FFF, "   _Nzz1004   "}, true, 0xFF},
    {{"EVX2104", 0x82, 0xFFFF, "   _Nzz2104   "}, true, 0x00},
    {{"EVX4208", 0x83, 0x1FFFF, "   _Nzz4208   "}, true, 0x18},
    {{"EVX8511", 0x84, 0x3FFFF, "   _Nzz8511   "}, true, 0x28},
    {{"EVX1700", 0x85, 0x7FFFF, "   _Nzz170??  "}, true, 0x4A},
    {{"EVX3411", 0x86, 0xFFFFF, "   _Nzz34112  "}, true, 0x8C},
    {{"", 0, 0, ""}, false, 0},
}};

constexpr size_t kDefaultRow = 6;

struct ChipName {
  std::string_view name;
  uint8_t detection_byte;
  std::string_view device_name;  // the workbench's name of the chip; empty when it has none
};

// Searched in order, so "_Nzz10" wins over "_Nzz170" for arguments that begin with it.
constexpr std::array<ChipName, 7> kChipNames{{
    {"_Nzz777", 0x62, ""},
    {"_Nzz10", 0xFF, "eVOX10"},
    {"_Nzz21", 0x00, "eVOX21"},
    {"_Nzz42", 0x18, "eVOX42"},
    {"_Nzz85", 0x28, "eVOX85"},
    {"_Nzz170", 0x4A, ""},
    {"_Nzz341", 0x8C, "eVOX341"},
}};

bool EqualsIgnoringCase(std::string_view text, std::string_view name) {
  return text.size() == name.size() && BeginsWithIgnoringCase(text, name);
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

const ChipRecord& DefaultChip() { return kChipRows[kDefaultRow].record; }

ChipNameMatch MatchChipName(std::string_view argument) {
  for (const ChipName& chip_name : kChipNames) {
    if (BeginsWithIgnoringCase(argument, chip_name.name))
      return {chip_name.detection_byte, true};
  }
  // A device name is taken whole: "eVOX10" and "eVOX1024" must not both name one chip.
  for (const ChipName& chip_name : kChipNames) {
    if (!chip_name.device_name.empty() && EqualsIgnoringCase(argument, chip_name.device_name))
      return {chip_name.detection_byte, true};
  }
  return {kNoChipDetectionByte, false};
}

std::string KnownChipNames() {
  std::string names;
  for (const ChipName& chip_name : kChipNames) {
    if (ChipForDetectionByte(chip_name.detection_byte) == nullptr)
      continue;
    names += names.empty() ? "" : ", ";
    names += chip_name.name;
    if (!chip_name.device_name.empty())
      names += " (" + std::string(chip_name.device_name) + ")";
  }
  return names;
}

std::string ChipNameOf(uint8_t detection_byte) {
  for (const ChipName& chip_name : kChipNames) {
    if (chip_name.detection_byte == detection_byte && !chip_name.device_name.empty())
      return std::string(chip_name.device_name);
  }
  if (const ChipRecord* chip = ChipForDetectionByte(detection_byte))
    return std::string(Trimmed(chip->label));
  char text[24];
  std::snprintf(text, sizeof text, "unknown chip %02X", detection_byte);
  return text;
}

const ChipRecord* ChipForDetectionByte(uint8_t detection_byte) {
  for (const ChipRow& row : kChipRows) {
    if (row.detectable && row.detection_byte == detection_byte)
      return &row.record;
  }
  return nullptr;
}

bool LookUpChip(const ChipRecord& chip, uint32_t start, uint32_t& end, ChipLookup& lookup) {
  for (const ChipRow& row : kChipRows) {
    if (row.record.part_code.empty())
      return false;
    if (row.record.part_code != chip.part_code)
      continue;
    lookup.command_id = row.record.command_id;
    lookup.size = row.record.highest_address + 1;
    lookup.label = row.record.label;
    if (end > row.record.highest_address)
      end = row.record.highest_address;
    return start <= row.record.highest_address && start <= end;
  }
  return false;
}

}  // namespace writer
