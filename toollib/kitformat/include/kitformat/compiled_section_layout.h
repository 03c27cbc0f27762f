// The byte layout of qv7gen's compiled-section file, for the compiler that writes it, the chip
// decoder that reads it and the workbench's memory estimate (little-endian; every address a
// ROM address, file position = address - Offset):
//   0   header, 16 bytes (ramp, SbtMax - 1, EQ01 flag, section table, group tables and voice
//       data addresses)
//   16  the EQ01 decode table, 32 bytes
//   48  the section table: one record per section 1..MaxSection (attribute bits, group table
//       address)
//   then the group tables, one entry per group statement (flags, rate divider, start address
//   and negated sample count, the last two of the address width each), then the voice data.
#pragma once

#include <cstdint>

namespace kitformat {

inline constexpr int kDecodeTablePosition = 16;
inline constexpr int kDecodeTableSize = 32;
// Header and decode table: where the section table begins.
inline constexpr int kSectionHeaderSize = kDecodeTablePosition + kDecodeTableSize;
inline constexpr int kSectionRecordSize = 4;
// The address width of group entries (qv7gen's GrpAdr) when the script sets none.
inline constexpr int kDefaultAddressWidth = 3;

constexpr int GroupEntrySize(int address_width) { return 2 + 2 * address_width; }

// Below the chip's size a compiled image keeps this many bytes free: "Compile" is offered, and
// the fit plans, only while usage + kFitMargin stays below the size.
inline constexpr std::int64_t kFitMargin = 16;

constexpr bool FitsChip(std::int64_t usage, std::int64_t chip_size) {
  return usage + kFitMargin < chip_size;
}

// The largest usage that still fits a chip of `chip_size` bytes.
constexpr std::int64_t LargestFittingUsage(std::int64_t chip_size) {
  return chip_size - kFitMargin - 1;
}

}  // namespace kitformat
