// Reading qv7gen's compiled section from memory: the header, the section table, the group
// tables and the voice data they point at, every field checked against the bytes at hand, so
// a hostile file gives an error text and never a read outside them.
//
// Layout (little-endian; addresses are ROM addresses, byte i lies at ROM address offset + i):
//   0  ramp byte (0x80 / 0x00), SbtMax - 1 (16 bits), 0xFF, EQ01 flag (0 / 1), section table
//      address (24 bits) = offset + 48, 0xFF, group tables address (24), 0xFF, voice data
//      address (24)
//   16 the 32-byte EQ01 decode table
//   48 one record per section 1..MaxSection: attribute bits (Edge 1, Hold 2, ReTrg 4), group
//      table address (24)
//   then the group tables: entries of 2 + 2 * W bytes: flags (bits 0-2 kind code, bit 6 busy,
//   bit 7 last of its table), rate divider, start address and negated sample count (W bytes
//   each); then the voice data.
// The address width W (qv7gen's GrpAdr, 1 to 4) is not stored: it is the one width under which
// every table divides into whole entries, the last entry of each table alone carries bit 7,
// every kind code is known and every voice's data lies inside the voice data. The default 3 is
// tried first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chipdecode/chip_rates.h"
#include "chipdecode/voice_decoder.h"
#include "kitformat/compiled_section_layout.h"

namespace chipdecode {

using kitformat::kSectionHeaderSize;
inline constexpr int kMaxSectionCount = 1023;
// Longest voice decoded at once (a silence's length is only a number in its entry).
inline constexpr std::uint32_t kMaxDecodedSamples = 1u << 26;

struct SectionHeader {
  std::uint8_t ramp = 0;  // 0x80 RampEn Yes, 0x00 No
  std::uint16_t sbt_max_minus_one = 0;
  std::uint8_t eq01 = 0;  // 1 when EQ01 is configured
  std::uint32_t section_table = 0;
  std::uint32_t group_tables = 0;
  std::uint32_t voice_data = 0;
  Eq01DecodeTable decode_table{};
};

struct GroupEntry {
  std::uint8_t flags = 0;
  VoiceKind kind = VoiceKind::kSilence;
  bool busy = false;
  bool last = false;
  std::uint8_t rate_divider = 0;
  std::uint32_t start_address = 0;
  std::uint32_t sample_count = 0;
};

struct Section {
  int number = 0;  // 1..MaxSection
  std::uint8_t attributes = 0;
  std::uint32_t table_address = 0;
  std::vector<GroupEntry> entries;
};

struct CompiledSection {
  std::uint32_t offset = 0;  // ROM address of bytes[0]
  SectionHeader header;
  int address_width = 3;  // W, 1..4
  std::vector<Section> sections;
  std::vector<std::uint8_t> bytes;  // the section's bytes, voice data included
};

// The ROM address a stand-alone compiled-section file starts at: its section table address
// minus 48. False when bytes is shorter than the header or that address is below 48.
bool SectionFileOffset(std::span<const std::uint8_t> bytes, std::uint32_t& offset);

// True when bytes[position...] looks like a section header placed at ROM address
// base + position (the filler bytes and the self-referring section table address), the quick
// test for finding a section inside a ROM image.
bool LooksLikeSectionHeader(std::span<const std::uint8_t> rom, std::size_t position,
                            std::uint32_t base);

// Parses bytes as a compiled section whose first byte lies at ROM address offset. On success
// fills section (copying bytes) and returns true; otherwise returns false with one line in
// error saying what is wrong where (no file name: the caller adds it).
bool ParseCompiledSection(std::span<const std::uint8_t> bytes, std::uint32_t offset,
                          CompiledSection& section, std::string& error);

// Decodes the voice of entry into samples (resized to its sample count). False with a reason
// in error for a voice longer than kMaxDecodedSamples; parse_compiled_section has already
// checked that its data lies inside the section.
bool DecodeEntry(const CompiledSection& section, const GroupEntry& entry,
                 std::vector<std::uint8_t>& samples, std::string& error);

}  // namespace chipdecode
