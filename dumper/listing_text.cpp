/*
 * Prints a chip file for reading: a title line, the image facts if it is a DAT image, the section
 * header, then a table for each group that has entries. WriteTextListing sets the order and passes
 * each row to WriteEntry. One running index over all groups ties rows to the flat list of
 * extracted file names. A negative result from EntryDurationSeconds is the shared sign for "no
 * playback rate" and turns both the rate and the duration into a dash.
 */
#include "listing.h"

#include "toolio/printable_text.h"

namespace dumper {
namespace {

using chipdecode::ChipFile;
using chipdecode::CompiledSection;

// Values other than 1 and 2 are shown as "unknown" instead of stopping the listing.
const char* LevelName(std::int16_t level) {
  return level == 1 ? "I" : level == 2 ? "II" : "unknown";
}

void WriteImage(std::FILE* out, const chipdecode::ImageSummary& image) {
  std::fprintf(out, "  header text   : %s\n", image.header_text.c_str());
  std::fprintf(out, "  image base    : 0x%04X\n", static_cast<unsigned>(image.image_base));
  std::fprintf(out, "  enciphered    : ROM 0x%06X to 0x%06X\n",
               static_cast<unsigned>(image.cipher_start), static_cast<unsigned>(image.cipher_end));
  std::fprintf(out, "  level         : %s (system information %u bytes)\n", LevelName(image.level),
               image.sys_info_length);
  // The tenth of a MHz is cut off, not rounded, using integers alone: 3579545 Hz gives 3 and 35 %
  // 10 = 5, shown as 3.5.
  if (image.frequency_defined)
    std::fprintf(out, "  frequency     : %d.%d MHz\n", image.frequency_hz / 1000000,
                 image.frequency_hz / 100000 % 10);
  else
    std::fprintf(out, "  frequency     : none\n");
  std::fprintf(out, "  ROM in file   : %u bytes\n", image.rom_bytes);
}

void WriteHeader(std::FILE* out, const CompiledSection& section) {
  const chipdecode::SectionHeader& header = section.header;
  std::fprintf(out, "Compiled section at ROM address 0x%06X (Offset), %zu bytes\n", section.offset,
               section.bytes.size());
  // Exactly 0x80 counts as Yes. The raw byte is printed beside it, so an unusual value such as
  // 0x01 can still be seen behind the "No".
  std::fprintf(out, "  RampEn        : %s (0x%02X)\n", header.ramp == 0x80 ? "Yes" : "No",
               header.ramp);
  std::fprintf(out, "  SbtMax - 1    : %u (0x%04X)\n", header.sbt_max_minus_one,
               header.sbt_max_minus_one);
  std::fprintf(out, "  EQ01          : %s\n", header.eq01 != 0 ? "yes" : "no");
  std::fprintf(out, "  section table : 0x%06X\n", header.section_table);
  std::fprintf(out, "  group tables  : 0x%06X\n", header.group_tables);
  std::fprintf(out, "  voice data    : 0x%06X\n", header.voice_data);
  // An entry is 2 bytes plus two fields of the address width: width 3 gives 2 + 2 * 3 = 8.
  std::fprintf(out, "  address width : %d bytes (group entries of %d bytes)\n",
               section.address_width, 2 + 2 * section.address_width);
  std::fprintf(out, "  EQ01 decode   :");
  for (std::uint8_t value : header.decode_table)
    std::fprintf(out, " %02X", value);
  std::fprintf(out, "\n");
}

void WriteEntry(std::FILE* out, std::size_t index, const chipdecode::GroupEntry& entry,
                const std::string& wave) {
  std::fprintf(out, "  %5zu  %-7s  %-4s  %7u  ", index, chipdecode::VoiceKindName(entry.kind),
               entry.busy ? "1" : "0", entry.rate_divider);
  const double duration = EntryDurationSeconds(entry);
  // The dash is padded to the width of the number it replaces, here 9 and below 10, so the later
  // columns stay in line.
  if (duration < 0)
    std::fprintf(out, "%9s", "-");
  else
    std::fprintf(out, "%9.2f", chipdecode::PlaybackRateHz(entry.rate_divider));
  std::fprintf(out, "  0x%06X  %9u  ", entry.start_address, entry.sample_count);
  if (duration < 0)
    std::fprintf(out, "%10s", "-");
  else
    std::fprintf(out, "%10.3f", duration);
  // An entry without a file name ends its row here. The name is escaped, as it may contain control
  // characters.
  if (!wave.empty())
    std::fprintf(out, "  %s", toolio::PrintableText(wave).c_str());
  std::fprintf(out, "\n");
}

}  // namespace

double EntryDurationSeconds(const chipdecode::GroupEntry& entry) {
  const double rate = chipdecode::PlaybackRateHz(entry.rate_divider);
  // An entry with no samples but a valid rate gives 0, not a negative value, so it is not mistaken
  // for one without a rate. Four samples at divider 62 (16129.03 Hz) last 0.000248 s.
  return rate > 0 ? entry.sample_count / rate : -1.0;
}

void WriteTextListing(std::FILE* out, const std::string& path, const ChipFile& chip,
                      const std::vector<std::string>& wave_names) {
  std::fprintf(out, "%s: %s\n", toolio::PrintableText(path).c_str(),
               chip.is_image ? "DAT image" : "compiled-section file");
  if (chip.is_image)
    WriteImage(out, chip.image);
  const CompiledSection& section = chip.section;
  WriteHeader(out, section);
  // Counts entries across groups and is not reset: after a first group of 4 entries, the second
  // group starts at wave_names[4].
  std::size_t listed = 0;
  for (const chipdecode::Section& group : section.sections) {
    // Three independent attribute bits: 3 reads as Edge, Hold, NonRtg and 4 as Level, UnHold,
    // Retrg.
    std::fprintf(out, "Section %d: %s, %s, %s; group table 0x%06X, %zu %s\n", group.number,
                 (group.attributes & 1) != 0 ? "Edge" : "Level",
                 (group.attributes & 2) != 0 ? "Hold" : "UnHold",
                 (group.attributes & 4) != 0 ? "Retrg" : "NonRtg", group.table_address,
                 group.entries.size(), group.entries.size() == 1 ? "entry" : "entries");
    // An empty group keeps its title line but gets no column headings.
    if (group.entries.empty())
      continue;
    // The spacing of these headings follows the field widths in WriteEntry; change both together.
    std::fprintf(
        out, "  entry  kind     busy  divider  rate (Hz)  start        samples  duration (s)%s\n",
        wave_names.empty() ? "" : "  file");
    // Rows are numbered from 1 within the group. The bounds check lets wave_names be empty or
    // short: the row then has no file name.
    for (std::size_t e = 0; e < group.entries.size(); ++e, ++listed)
      WriteEntry(out, e + 1, group.entries[e],
                 listed < wave_names.size() ? wave_names[listed] : std::string());
  }
}

}  // namespace dumper
