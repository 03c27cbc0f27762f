// The OTP chips of the eVOX family, in the one table that the writer tool, the box emulator,
// the kit data generator and the workbench read: how the box addresses each chip, how it
// identifies it, how big it is, what the writer prints for it, and the family code that
// begins the header text of its DAT files and device program files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kitfiles {

struct Chip {
  std::string_view part_code;     // unique per row
  std::uint32_t command_id;       // sent in SELECT_CHIP and POWER_CHIP
  std::uint32_t highest_address;  // last valid chip address
  std::string_view label;         // printed by the writer tool, blanks included
  // What the box's chip identification answers for this chip; none for a chip that no byte
  // selects.
  std::optional<std::uint8_t> detection_byte;
  std::uint8_t second_identification_byte;  // the box's second identification byte
  // The chip name that forces this chip on the writer's command line, and the code at the
  // start of its DAT files' header text; empty when none.
  std::string_view family_code;
  // The device section of setup.ini ("Z1" ...) that holds the chip's devices; empty for a chip
  // the kit builds no images for.
  std::string_view section;
  // The workbench's name of the chip ("eVOX10"), which the writer also takes as a chip name;
  // empty when it has none.
  std::string_view device_name;

  constexpr std::uint32_t Size() const { return highest_address + 1; }
};

// In the order the writer searches it. Rows 1 and 2 carry the same label; no detection byte or
// chip name reaches row 1, which stays in the table. No family code is the beginning of another.
inline constexpr std::array<Chip, 7> kChips{{
    {"EVX1004", 0x80, 0xFFF, "   _Nzz1004   ", std::nullopt, 0x00, "", "", ""},
    {"EVX1032", 0x81, 0x7FFF, "   _Nzz1004   ", 0xFF, 0x10, "_Nzz10", "Z1", "eVOX10"},
    {"EVX2104", 0x82, 0xFFFF, "   _Nzz2104   ", 0x00, 0x21, "_Nzz21", "Z2", "eVOX21"},
    {"EVX4208", 0x83, 0x1FFFF, "   _Nzz4208   ", 0x18, 0x42, "_Nzz42", "Z3", "eVOX42"},
    {"EVX8511", 0x84, 0x3FFFF, "   _Nzz8511   ", 0x28, 0x85, "_Nzz85", "Z4", "eVOX85"},
    {"EVX1700", 0x85, 0x7FFFF, "   _Nzz170??  ", 0x4A, 0x70, "_Nzz170", "", ""},
    {"EVX3411", 0x86, 0xFFFFF, "   _Nzz34112  ", 0x8C, 0x41, "_Nzz341", "Z6", "eVOX341"},
}};

// The largest chip: the writer asks the box to identify the chip with its command ID, and its
// range bounds every writer run first.
inline constexpr const Chip& kDefaultChip = kChips[6];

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
