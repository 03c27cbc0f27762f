#include "chips/chip_identification.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace writer {
namespace {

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

namespace {

bool EqualsIgnoringCase(std::string_view text, std::string_view name) {
  return text.size() == name.size() && BeginsWithIgnoringCase(text, name);
}

}  // namespace

const ChipRecord& DefaultChip() { return kitfiles::kDefaultChip; }

// "_Nzz10" is searched before "_Nzz170", so it wins for arguments that begin with it.
ChipNameMatch MatchChipName(std::string_view argument) {
  if (BeginsWithIgnoringCase(argument, kitfiles::kUnlistedChipName))
    return {kitfiles::kUnlistedChipDetectionByte, true};
  for (const ChipRecord& chip : kitfiles::kChips) {
    if (!chip.family_code.empty() && chip.detection_byte &&
        BeginsWithIgnoringCase(argument, chip.family_code))
      return {*chip.detection_byte, true};
  }
  // A device name is taken whole: "eVOX10" and "eVOX1024" must not both name one chip.
  for (const ChipRecord& chip : kitfiles::kChips) {
    if (!chip.device_name.empty() && chip.detection_byte &&
        EqualsIgnoringCase(argument, chip.device_name))
      return {*chip.detection_byte, true};
  }
  return {kNoChipDetectionByte, false};
}

std::string KnownChipNames() {
  std::string names;
  for (const ChipRecord& chip : kitfiles::kChips) {
    if (chip.family_code.empty() || !chip.detection_byte)
      continue;
    names += names.empty() ? "" : ", ";
    names += chip.family_code;
    if (!chip.device_name.empty())
      names += " (" + std::string(chip.device_name) + ")";
  }
  return names;
}

std::string ChipNameOf(uint8_t detection_byte) {
  if (const ChipRecord* chip = ChipForDetectionByte(detection_byte)) {
    if (!chip->device_name.empty())
      return std::string(chip->device_name);
    return std::string(Trimmed(chip->label));
  }
  char text[24];
  std::snprintf(text, sizeof text, "unknown chip %02X", detection_byte);
  return text;
}

const ChipRecord* ChipForDetectionByte(uint8_t detection_byte) {
  return kitfiles::ChipForDetectionByte(detection_byte);
}

bool LookUpChip(const ChipRecord& chip, uint32_t start, uint32_t& end, ChipLookup& lookup) {
  for (const ChipRecord& row : kitfiles::kChips) {
    if (row.part_code != chip.part_code)
      continue;
    lookup.command_id = row.command_id;
    lookup.size = row.Size();
    lookup.label = row.label;
    if (end > row.highest_address)
      end = row.highest_address;
    return start <= row.highest_address && start <= end;
  }
  return false;
}

}  // namespace writer
