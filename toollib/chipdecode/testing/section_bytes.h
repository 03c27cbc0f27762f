// Test helper: compiled-section bytes laid out the way qv7gen lays them out, from a short
// description, so tests and fuzz seeds need no compiler run.
#pragma once

#include <cstdint>
#include <vector>

#include "chipdecode/voice_decoder.h"
#include "kitformat/compiled_section_layout.h"

namespace chipdecode_testing {

using Bytes = std::vector<std::uint8_t>;

// Whether an entry is the last of its table is not set here: SectionBytes works that out from its
// place in the list.
struct EntryPlan {
  chipdecode::VoiceKind kind = chipdecode::VoiceKind::kSilence;
  bool busy = false;
  std::uint8_t rate_divider = 125;
  std::uint32_t data_start = 0;  // from the voice data address
  std::uint32_t sample_count = 0;
};

struct SectionPlan {
  std::uint8_t attributes = 0;
  std::vector<EntryPlan> entries;
};

// Holds no table addresses, since SectionBytes derives them from offset, the address width and the
// entry counts.
struct SectionLayout {
  std::uint32_t offset = 0x600;
  int address_width = 3;
  std::uint8_t ramp = 0x00;
  std::uint16_t sbt_max_minus_one = 0;
  std::uint8_t eq01 = 0;
  chipdecode::Eq01DecodeTable decode_table{128};
  std::vector<SectionPlan> sections;
  Bytes voice_data;
};

// Overwrites bytes that must already exist, as nothing here grows the vector; bits of value above
// width bytes are dropped.
inline void PutLe(Bytes& bytes, std::size_t position, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Fixes all addresses first, then fills a zeroed buffer by index. Plans are not checked, so an
// entry may point past voice_data.
inline Bytes SectionBytes(const SectionLayout& layout) {
  const auto entry_size =
      static_cast<std::uint32_t>(kitformat::GroupEntrySize(layout.address_width));
  const std::uint32_t section_table = layout.offset + 48;
  const std::uint32_t group_tables =
      section_table + 4 * static_cast<std::uint32_t>(layout.sections.size());
  std::uint32_t entry_count = 0;
  for (const SectionPlan& section : layout.sections)
    entry_count += static_cast<std::uint32_t>(section.entries.size());
  // With offset 0x600, width 3 and one section of two 8-byte entries, the section table is at
  // 0x630, the group tables at 0x634 and the voice data at 0x644.
  const std::uint32_t voice_data = group_tables + entry_count * entry_size;

  Bytes bytes(voice_data - layout.offset, 0);
  bytes[0] = layout.ramp;
  PutLe(bytes, 1, layout.sbt_max_minus_one, 2);
  bytes[3] = 0xFF;
  bytes[4] = layout.eq01;
  PutLe(bytes, 5, section_table, 3);
  bytes[8] = 0xFF;
  PutLe(bytes, 9, group_tables, 3);
  bytes[12] = 0xFF;
  PutLe(bytes, 13, voice_data, 3);
  for (std::size_t i = 0; i < layout.decode_table.size(); ++i)
    bytes[16 + i] = layout.decode_table[i];

  // A ROM address, so offset is subtracted before indexing bytes. A section without entries leaves
  // it unmoved and shares its address with the next section.
  std::uint32_t table = group_tables;
  for (std::size_t s = 0; s < layout.sections.size(); ++s) {
    const SectionPlan& section = layout.sections[s];
    bytes[48 + 4 * s] = section.attributes;
    PutLe(bytes, 49 + 4 * s, table, 3);
    for (std::size_t e = 0; e < section.entries.size(); ++e) {
      const EntryPlan& entry = section.entries[e];
      const std::size_t position = table - layout.offset + e * entry_size;
      std::uint8_t flags = static_cast<std::uint8_t>(entry.kind);
      if (entry.busy)
        flags |= 0x40;
      if (e + 1 == section.entries.size())
        flags |= 0x80;
      bytes[position] = flags;
      bytes[position + 1] = entry.rate_divider;
      const int width = layout.address_width;
      PutLe(bytes, position + 2, voice_data + entry.data_start, width);
      // The count is stored as its two's complement: 8 samples at width 3 become 0xFFFFF8, and 0
      // wraps to all zero bytes. The 64-bit one keeps the shift by 32 valid at width 4.
      PutLe(bytes, position + 2 + static_cast<std::size_t>(width),
            (std::uint64_t{1} << (8 * width)) - entry.sample_count, width);
    }
    table += static_cast<std::uint32_t>(section.entries.size()) * entry_size;
  }
  // The buffer ends exactly at the voice data address, so appending puts data_start 0 there.
  bytes.insert(bytes.end(), layout.voice_data.begin(), layout.voice_data.end());
  return bytes;
}

// The decode table qv7gen writes for 5-bit EQ01 with mu = 26.
inline chipdecode::Eq01DecodeTable StandardEq01Table() {
  // Indexed by the 5-bit code, rising throughout; code 16 gives 128, the silence level.
  return {0,   14,  36,  54,  69,  81,  91,  99,  105, 110, 115, 118, 121, 123, 125, 127,
          128, 129, 131, 133, 136, 139, 143, 148, 154, 162, 172, 184, 199, 217, 241, 255};
}

}  // namespace chipdecode_testing
