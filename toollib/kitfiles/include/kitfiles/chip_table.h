// The OTP chips of the eVOX family, in the one table that the writer tool, the box emulator,
// the kit data generator and the workbench read, and its lookups.
#pragma once

#include <cstdint>
#include <string_view>

#include "kitfiles/chip.h"
#include "kitfiles/chip_rows.h"

namespace kitfiles {

// kChips, in the order the writer searches it, and kDefaultChip, the largest chip: the writer
// asks the box to identify the chip with its command ID, and its range bounds every writer run
// first. Both are generated from the [Chip<n>] and [Z<n>] sections of kitdata/devices.ini; no
// part code, detection byte or family code is in two rows, and no family code is the beginning
// of another.

// A chip name the writer accepts although no chip answers to it: it is matched before every
// family code and forces a detection byte that selects no row.
inline constexpr std::string_view kUnlistedChipName = "_Nzz777";
inline constexpr std::uint8_t kUnlistedChipDetectionByte = 0x62;

// The chip a detection byte selects, or nullptr.
const Chip* ChipForDetectionByte(std::uint8_t detection_byte);
// The chip whose family code is exactly `code`, or nullptr.
const Chip* ChipOfFamilyCode(std::string_view code);

// The chip families the kit builds images for are the chips with a device section.
// The family whose code is exactly `code`, or nullptr.
const Chip* FamilyOfCode(std::string_view code);
// The family of a device section ("Z4"), or nullptr.
const Chip* FamilyOfSection(std::string_view section);
// The family whose code `text` begins with ("_Nzz3411 ..." is "_Nzz341"), or nullptr.
const Chip* FamilyAtStartOf(std::string_view text);

}  // namespace kitfiles
