#include "chipdecode/compiled_section.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace chipdecode {
namespace {

constexpr std::uint32_t kAddressMask = 0xFFFFFF;  // header and section records hold 24 bits
using kitformat::kSectionRecordSize;
// Address widths in the order they are tried: qv7gen's default first.
constexpr int kAddressWidths[] = {3, 2, 4, 1};

// Goes from the highest byte down: 34 12 with width 2 gives 0x12, then 0x1234. The bounds are the
// caller's to check, and a width above 8 would not fit the result.
std::uint64_t ReadLe(std::span<const std::uint8_t> bytes, std::size_t position, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | bytes[position + static_cast<std::size_t>(i)];
  return value;
}

// GCC does not take this attribute on a definition, hence the separate declaration; with it the
// compiler checks the arguments against the format.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText(const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 255 characters and still ends in a zero byte, so the return stays within
  // the array.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// The codes are not contiguous: 3 and 5 to 7 are refused here, before ReadEntry casts the code to
// VoiceKind.
bool KnownKind(int code) { return code == 0 || code == 1 || code == 2 || code == 4; }

// Needs 48 bytes, which ParseCompiledSection checks first. Bytes 3, 8 and 12 are left out, as they
// are fixed at 0xFF and CheckHeader tests them in place.
SectionHeader ReadHeader(std::span<const std::uint8_t> bytes) {
  SectionHeader header;
  header.ramp = bytes[0];
  header.sbt_max_minus_one = static_cast<std::uint16_t>(ReadLe(bytes, 1, 2));
  header.eq01 = bytes[4];
  header.section_table = static_cast<std::uint32_t>(ReadLe(bytes, 5, 3));
  header.group_tables = static_cast<std::uint32_t>(ReadLe(bytes, 9, 3));
  header.voice_data = static_cast<std::uint32_t>(ReadLe(bytes, 13, 3));
  for (int i = 0; i < kEq01CodeCount; ++i)
    header.decode_table[static_cast<std::size_t>(i)] = bytes[16 + static_cast<std::size_t>(i)];
  return header;
}

// Checks the header's fixed bytes and the order of its three addresses; on success the section
// records and the group tables lie inside bytes.
bool CheckHeader(std::span<const std::uint8_t> bytes, std::uint32_t offset,
                 const SectionHeader& header, std::string& error) {
  for (std::size_t position : {3u, 8u, 12u}) {
    if (bytes[position] != 0xFF) {
      error = FormatText("header byte %zu is 0x%02X, expected 0xFF", position, bytes[position]);
      return false;
    }
  }
  if (header.ramp != 0x00 && header.ramp != 0x80) {
    error = FormatText("ramp byte 0x%02X is neither 0x00 nor 0x80", header.ramp);
    return false;
  }
  if (header.eq01 > 1) {
    error = FormatText("EQ01 flag 0x%02X is neither 0 nor 1", header.eq01);
    return false;
  }
  // Masked because the field holds 24 bits; the sum can need more when the offset is near the top
  // of that range.
  const std::uint32_t expected_table = (offset + kSectionHeaderSize) & kAddressMask;
  if (header.section_table != expected_table) {
    error = FormatText("section table address 0x%06X, expected 0x%06X (its own address + 48)",
                       header.section_table, expected_table);
    return false;
  }
  // Not masked, so a section table that would wrap past 24 bits is refused: no 3-byte group tables
  // address can reach it. From here on the section table address equals offset + 48.
  const std::uint64_t table = offset + std::uint64_t{kSectionHeaderSize};
  // The order test comes first, since the subtractions would wrap otherwise. A section table at
  // 0x001030 and group tables at 0x00103C give 12 / 4 = 3 sections; equal addresses give none,
  // which is allowed.
  if (header.group_tables < table || (header.group_tables - table) % kSectionRecordSize != 0 ||
      (header.group_tables - table) / kSectionRecordSize > kMaxSectionCount) {
    error = FormatText(
        "group tables address 0x%06X is not the section table address 0x%06X + "
        "4 x a section count of 0 to %d",
        header.group_tables, header.section_table, kMaxSectionCount);
    return false;
  }
  // The first test also keeps the subtraction in the second from wrapping, because the group
  // tables lie above offset. Voice data may start right at the end of bytes, as in a section of
  // silence only.
  if (header.voice_data < header.group_tables ||
      header.voice_data - std::uint64_t{offset} > bytes.size()) {
    error =
        FormatText("voice data address 0x%06X lies outside 0x%06X to 0x%06" PRIX64
                   " (the group tables to the end of the section)",
                   header.voice_data, header.group_tables, offset + std::uint64_t{bytes.size()});
    return false;
  }
  return true;
}

// Section records 1..MaxSection; each group table starts where the one before it did or later,
// the first at the group tables address, none past the voice data.
bool ReadSectionRecords(std::span<const std::uint8_t> bytes, const SectionHeader& header,
                        std::vector<Section>& sections, std::string& error) {
  const std::uint32_t count = (header.group_tables - header.section_table) / kSectionRecordSize;
  std::uint32_t lowest = header.group_tables;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t position = kSectionHeaderSize + kSectionRecordSize * std::size_t{i};
    Section section;
    section.number = static_cast<int>(i + 1);
    section.attributes = bytes[position];
    section.table_address = static_cast<std::uint32_t>(ReadLe(bytes, position + 1, 3));
    // The first table has to start exactly at the group tables address, so no bytes go unclaimed
    // there. A later one may share its predecessor's address, which leaves the predecessor empty.
    const bool placed =
        i == 0 ? section.table_address == header.group_tables : section.table_address >= lowest;
    if (!placed || section.table_address > header.voice_data) {
      error = FormatText(
          "section %d: group table address 0x%06X is not between 0x%06X and the "
          "voice data address 0x%06X",
          section.number, section.table_address, lowest, header.voice_data);
      return false;
    }
    // Raising the bound keeps the addresses in rising order, so the table lengths in
    // ReadGroupTables cannot come out negative.
    lowest = section.table_address;
    sections.push_back(std::move(section));
  }
  return true;
}

// An entry is a flag byte, a rate divider, a start address and a negated sample count, the last
// two of width bytes each. Flag bits 0-2 are the kind, 6 is busy and 7 marks the last entry. The
// caller makes sure the entry lies inside bytes.
bool ReadEntry(std::span<const std::uint8_t> bytes, std::uint32_t offset,
               const SectionHeader& header, int width, std::size_t position, GroupEntry& entry,
               std::string& error) {
  entry.flags = bytes[position];
  const int code = entry.flags & 0x07;
  if (!KnownKind(code)) {
    error = FormatText("kind code %d is none of silence 0, PCM 1, ADPCM 2, EQ01 4", code);
    return false;
  }
  if ((entry.flags & 0x38) != 0) {
    error = FormatText("flags 0x%02X set bits 3-5, which no entry uses", entry.flags);
    return false;
  }
  entry.kind = static_cast<VoiceKind>(code);
  entry.busy = (entry.flags & 0x40) != 0;
  entry.last = (entry.flags & 0x80) != 0;
  entry.rate_divider = bytes[position + 1];
  entry.start_address = static_cast<std::uint32_t>(ReadLe(bytes, position + 2, width));
  // 64 bits, because width 4 needs 2 to the power of 32.
  const std::uint64_t modulus = std::uint64_t{1} << (8 * width);
  const std::uint64_t negated =
      ReadLe(bytes, position + 2 + static_cast<std::size_t>(width), width);
  // Undoes the two's complement: with width 3, a stored 0xFFFF00 is 0x1000000 - 0xFFFF00 = 256
  // samples. The final remainder turns a stored 0 into 0 samples instead of the modulus itself.
  entry.sample_count = static_cast<std::uint32_t>((modulus - negated) % modulus);
  // Silence has no data, so its start address is kept as read but not checked.
  if (entry.kind == VoiceKind::kSilence)
    return true;
  const std::uint64_t size = EncodedSize(entry.kind, entry.sample_count);
  const std::uint64_t end = offset + std::uint64_t{bytes.size()};
  // The end is computed in 64 bits, so a 4-byte start address near the top cannot wrap around and
  // pass.
  if (entry.start_address < header.voice_data || entry.start_address + size > end) {
    error =
        FormatText("%s data at 0x%06X, %" PRIu64
                   " bytes, lies outside the voice data "
                   "0x%06X to 0x%06" PRIX64,
                   VoiceKindName(entry.kind), entry.start_address, size, header.voice_data, end);
    return false;
  }
  return true;
}

// Reads every group table with entries of the size `width` gives.
bool ReadGroupTables(std::span<const std::uint8_t> bytes, std::uint32_t offset,
                     const SectionHeader& header, int width, std::vector<Section>& sections,
                     std::string& error) {
  const auto entry_size = static_cast<std::uint32_t>(kitformat::GroupEntrySize(width));
  for (std::size_t i = 0; i < sections.size(); ++i) {
    Section& section = sections[i];
    section.entries.clear();
    const std::uint32_t next =
        i + 1 < sections.size() ? sections[i + 1].table_address : header.voice_data;
    const std::uint32_t length = next - section.table_address;
    if (length % entry_size != 0) {
      error = FormatText(
          "section %d: group table of %u bytes is not a whole number of "
          "%u-byte entries",
          section.number, length, entry_size);
      return false;
    }
    const std::uint32_t count = length / entry_size;
    for (std::uint32_t e = 0; e < count; ++e) {
      const std::size_t position = section.table_address - offset + std::size_t{e} * entry_size;
      GroupEntry entry;
      std::string reason;
      if (!ReadEntry(bytes, offset, header, width, position, entry, reason)) {
        error = FormatText("section %d entry %u: %s", section.number, e + 1, reason.c_str());
        return false;
      }
      if (entry.last != (e + 1 == count)) {
        error = FormatText("section %d entry %u: the last-entry bit (0x80) is %s", section.number,
                           e + 1, entry.last ? "set before the table's end" : "missing");
        return false;
      }
      section.entries.push_back(entry);
    }
  }
  return true;
}

}  // namespace

// Assumes that bytes begins with the header, whose section table follows 48 bytes later. Only the
// length and the lower bound are checked; ParseCompiledSection does the rest.
bool SectionFileOffset(std::span<const std::uint8_t> bytes, std::uint32_t& offset) {
  if (bytes.size() < kSectionHeaderSize)
    return false;
  const auto table = static_cast<std::uint32_t>(ReadLe(bytes, 5, 3));
  if (table < kSectionHeaderSize)
    return false;
  offset = table - kSectionHeaderSize;
  return true;
}

// A cheap filter for scanning a ROM: it tests the fixed bytes and the section table address, which
// has to point just behind the header itself. The other two addresses are left to
// ParseCompiledSection, so a match can still fail there. base is the ROM address of rom[0].
bool LooksLikeSectionHeader(std::span<const std::uint8_t> rom, std::size_t position,
                            std::uint32_t base) {
  // The position is compared first because the unsigned subtraction would wrap if it lay past the
  // end.
  if (position > rom.size() || rom.size() - position < kSectionHeaderSize)
    return false;
  const std::span<const std::uint8_t> header = rom.subspan(position);
  if (header[3] != 0xFF || header[8] != 0xFF || header[12] != 0xFF)
    return false;
  if ((header[0] != 0x00 && header[0] != 0x80) || header[4] > 1)
    return false;
  const std::uint64_t table = base + std::uint64_t{position} + kSectionHeaderSize;
  return ReadLe(header, 5, 3) == (table & kAddressMask);
}

// bytes starts at the section header and offset is the ROM address of that byte. section is
// written only on success, so a failed attempt leaves it as it was and FindSection can go on with
// the same object.
bool ParseCompiledSection(std::span<const std::uint8_t> bytes, std::uint32_t offset,
                          CompiledSection& section, std::string& error) {
  if (bytes.size() < kSectionHeaderSize) {
    error = FormatText("%zu bytes are fewer than the 48-byte section header", bytes.size());
    return false;
  }
  const SectionHeader header = ReadHeader(bytes);
  if (!CheckHeader(bytes, offset, header, error))
    return false;
  std::vector<Section> sections;
  if (!ReadSectionRecords(bytes, header, sections, error))
    return false;
  std::string first_error;
  // The order matters when several widths fit, as the first one wins. With no sections at all
  // there is nothing to contradict it, and the width is 3.
  for (int width : kAddressWidths) {
    std::string reason;
    if (ReadGroupTables(bytes, offset, header, width, sections, reason)) {
      section.offset = offset;
      section.header = header;
      section.address_width = width;
      section.sections = std::move(sections);
      // Takes everything from the header to the end of bytes, which for an image is the rest of
      // the ROM, so section.bytes[0] stands for the address offset.
      section.bytes.assign(bytes.begin(), bytes.end());
      return true;
    }
    // The reason for the first width is the one reported, since the default width is the likeliest
    // to have been meant.
    if (first_error.empty())
      first_error = reason;
  }
  error = first_error + " (no address width of 1 to 4 bytes fits every group table)";
  return false;
}

bool DecodeEntry(const CompiledSection& section, const GroupEntry& entry,
                 std::vector<std::uint8_t>& samples, std::string& error) {
  // Tested before samples is resized: a few bytes of a silence entry can claim a huge count
  // without any data to back it.
  if (entry.sample_count > kMaxDecodedSamples) {
    error = FormatText("a voice of %u samples is longer than the %u samples decoded at once",
                       entry.sample_count, kMaxDecodedSamples);
    return false;
  }
  std::span<const std::uint8_t> data;
  if (entry.kind != VoiceKind::kSilence) {
    // Checked again because the entry is passed separately and need not come from this section.
    // The first comparison keeps the subtraction in the second from wrapping.
    if (entry.start_address < section.offset ||
        entry.start_address - section.offset > section.bytes.size()) {
      error = FormatText("%s data at 0x%06X lies outside the section", VoiceKindName(entry.kind),
                         entry.start_address);
      return false;
    }
    // Runs to the end of the section rather than the end of the voice; DecodeVoice is left to
    // report data too short for the sample count.
    data =
        std::span<const std::uint8_t>(section.bytes).subspan(entry.start_address - section.offset);
  }
  // The size of samples tells DecodeVoice how many to produce. It has already changed when
  // decoding fails, so the contents count only on success.
  samples.resize(entry.sample_count);
  if (!DecodeVoice(entry.kind, data, section.header.decode_table, samples)) {
    error = FormatText("%s data at 0x%06X is cut short", VoiceKindName(entry.kind),
                       entry.start_address);
    return false;
  }
  return true;
}

}  // namespace chipdecode
