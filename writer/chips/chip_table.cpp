#include "chips/chip_table.h"

#include <cctype>

namespace writer {

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter because tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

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
  return {kNoChipDetectionByte, false};
}

const ChipRecord* ChipForDetectionByte(uint8_t detection_byte) {
  return kitfiles::ChipForDetectionByte(detection_byte);
}

// Rows are matched by part code. A false result can also come after `lookup` is filled and `end`
// lowered: with a highest address of 0xFFFF, start 0x10000 and end 0xFFFFF, `end` becomes 0xFFFF
// and the start is refused.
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
