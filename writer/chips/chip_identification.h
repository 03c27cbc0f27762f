// The writer tool's chip identification over the kit's chip table: which OTP chip a detection
// byte or a chip name stands for, and the address range the tool may work on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kitfiles/chip_table.h"

namespace writer {

using ChipRecord = kitfiles::Chip;

struct ChipNameMatch {
  uint8_t detection_byte;  // 0x5A when no chip name matched
  bool forced;
};

// Detection byte given when no chip name matches; it selects no chip.
inline constexpr uint8_t kNoChipDetectionByte = 0x5A;

// The largest chip: identification asks for it, and its range bounds every run first.
const ChipRecord& DefaultChip();

// True when `text` begins with `prefix`, letter case ignored (chip names and function names of
// the command line are matched this way).
bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The first chip name that `argument` begins with (letter case ignored) and the forced flag;
// failing that, the device name of the workbench (eVOX10 ...) that `argument` is, whole;
// 0x5A and not forced when none matches.
ChipNameMatch MatchChipName(std::string_view argument);

// The chip names that name a chip of the table, with their device names: "_Nzz10 (eVOX10), ...".
std::string KnownChipNames();

// What to call the chip with `detection_byte` in a message: its device name ("eVOX21"), else
// its label without blanks, else "unknown chip 62".
std::string ChipNameOf(uint8_t detection_byte);

// The chip a detection byte selects, or nullptr.
const ChipRecord* ChipForDetectionByte(uint8_t detection_byte);

struct ChipLookup {
  uint32_t command_id = 0;
  uint32_t size = 0;
  std::string_view label;
};

// Looks `chip` up in the table: fills `lookup`, lowers `end` to the chip's highest address and
// returns true when `start` lies within the chip and at or below `end`. False (nothing filled)
// when the record is not one of the table's.
bool LookUpChip(const ChipRecord& chip, uint32_t start, uint32_t& end, ChipLookup& lookup);

}  // namespace writer
