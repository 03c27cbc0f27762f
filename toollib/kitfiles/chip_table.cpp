/*
 * Looks up rows of kChips by linear search, returning pointers into that static table or nullptr.
 */
#include "kitfiles/chip_table.h"

namespace kitfiles {

const Chip* ChipForDetectionByte(std::uint8_t detection_byte) {
  for (const Chip& chip : kChips) {
    if (chip.detection_byte == detection_byte)
      return &chip;
  }
  return nullptr;
}

const Chip* ChipOfFamilyCode(std::string_view code) {
  for (const Chip& chip : kChips) {
    // Without the empty check, an empty code would match the first row.
    if (!chip.family_code.empty() && chip.family_code == code)
      return &chip;
  }
  return nullptr;
}

// "_Nzz170" names a chip but gives nullptr here, as its row has no section.
const Chip* FamilyOfCode(std::string_view code) {
  const Chip* chip = ChipOfFamilyCode(code);
  return chip != nullptr && !chip->section.empty() ? chip : nullptr;
}

const Chip* FamilyOfSection(std::string_view section) {
  for (const Chip& chip : kChips) {
    if (!chip.section.empty() && chip.section == section)
      return &chip;
  }
  return nullptr;
}

const Chip* FamilyAtStartOf(std::string_view text) {
  for (const Chip& chip : kChips) {
    if (!chip.section.empty() && text.substr(0, chip.family_code.size()) == chip.family_code)
      return &chip;
  }
  return nullptr;
}

}  // namespace kitfiles
