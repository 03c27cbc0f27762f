/*
 * Prints a chip file as one JSON object straight to the stream, with no tree built first.
 * WriteJsonListing sets the order: file and type, the image summary if there is one, the section
 * header, then the sections with their entries. The helpers write fragments of the object, so each
 * relies on what its caller prints before and after it. Addresses come out as decimal numbers, and
 * a missing rate, duration or frequency as null.
 */
#include "listing.h"

namespace dumper {
namespace {

using chipdecode::ChipFile;

// A JSON string: quotes, backslashes and control characters escaped; other bytes as they are.
std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // A plain char may be signed; unconverted, bytes from 0x80 up would be negative and taken for
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

const char* JsonBool(bool value) { return value ? "true" : "false"; }

void WriteImageObject(std::FILE* out, const chipdecode::ImageSummary& image) {
  std::fprintf(out,
               "  \"image\": {\"header_text\": %s, \"image_base\": %d, \"cipher_start\": %d, "
               "\"cipher_end\": %d, \"level\": %d, \"sys_info_length\": %u, ",
               JsonString(image.header_text).c_str(), image.image_base, image.cipher_start,
               image.cipher_end, image.level, image.sys_info_length);
  if (image.frequency_defined)
    std::fprintf(out, "\"frequency_hz\": %d, ", image.frequency_hz);
  else
    std::fprintf(out, "\"frequency_hz\": null, ");
  // The comma can be fixed because the section object always follows.
  std::fprintf(out, "\"rom_bytes\": %u},\n", image.rom_bytes);
}

void WriteHeaderObject(std::FILE* out, const chipdecode::CompiledSection& section) {
  const chipdecode::SectionHeader& header = section.header;
  // Only the ramp byte 0x80 counts as enabled; other values print false.
  std::fprintf(out,
               "  \"section\": {\"offset\": %u, \"size\": %zu, \"ramp_enabled\": %s, "
               "\"sbt_max_minus_one\": %u, \"eq01\": %s, \"section_table\": %u, "
               "\"group_tables\": %u, \"voice_data\": %u, \"address_width\": %d, "
               "\"eq01_decode_table\": [",
               section.offset, section.bytes.size(), JsonBool(header.ramp == 0x80),
               header.sbt_max_minus_one, JsonBool(header.eq01 != 0), header.section_table,
               header.group_tables, header.voice_data, section.address_width);
  for (std::size_t i = 0; i < header.decode_table.size(); ++i)
    std::fprintf(out, "%s%u", i == 0 ? "" : ", ", header.decode_table[i]);
  std::fprintf(out, "]},\n");
}

// `wave` has three states: null leaves the "file" field out, an empty name prints null for an
// entry that was not extracted, and another name is printed as a string.
void WriteEntry(std::FILE* out, std::size_t index, const chipdecode::GroupEntry& entry,
                const std::string* wave) {
  std::fprintf(out,
               "      {\"entry\": %zu, \"kind\": %s, \"kind_code\": %d, \"busy\": %s, "
               "\"rate_divider\": %u, ",
               index, JsonString(chipdecode::VoiceKindName(entry.kind)).c_str(),
               static_cast<int>(entry.kind), JsonBool(entry.busy), entry.rate_divider);
  const double duration = EntryDurationSeconds(entry);
  // A negative duration means that no rate exists, so it decides both fields.
  if (duration < 0)
    std::fprintf(out, "\"playback_rate_hz\": null, ");
  else
    std::fprintf(out, "\"playback_rate_hz\": %.3f, ",
                 chipdecode::PlaybackRateHz(entry.rate_divider));
  std::fprintf(out, "\"start_address\": %u, \"sample_count\": %u, ", entry.start_address,
               entry.sample_count);
  if (duration < 0)
    std::fprintf(out, "\"duration_s\": null");
  else
    std::fprintf(out, "\"duration_s\": %.6f", duration);
  if (wave != nullptr)
    std::fprintf(out, ", \"file\": %s", wave->empty() ? "null" : JsonString(*wave).c_str());
  std::fprintf(out, "}");
}

}  // namespace

void WriteJsonListing(std::FILE* out, const std::string& path, const ChipFile& chip,
                      const std::vector<std::string>& wave_names) {
  std::fprintf(out, "{\n  \"file\": %s,\n  \"type\": \"%s\",\n", JsonString(path).c_str(),
               chip.is_image ? "dat" : "compiled-section");
  if (chip.is_image)
    WriteImageObject(out, chip.image);
  WriteHeaderObject(out, chip.section);
  std::fprintf(out, "  \"sections\": [");
  // Counts entries across all sections, since wave_names is one flat list: after a first section
  // of 4 entries, the next section's first entry takes index 4.
  std::size_t listed = 0;
  const auto& sections = chip.section.sections;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const chipdecode::Section& group = sections[s];
    // Attributes 3 has bits 1 and 2 set: edge and hold are true, retrigger is false.
    std::fprintf(out,
                 "%s\n    {\"number\": %d, \"attributes\": %u, \"edge\": %s, \"hold\": %s, "
                 "\"retrigger\": %s, \"group_table\": %u, \"entries\": [",
                 s == 0 ? "" : ",", group.number, group.attributes,
                 JsonBool((group.attributes & 1) != 0), JsonBool((group.attributes & 2) != 0),
                 JsonBool((group.attributes & 4) != 0), group.table_address);
    for (std::size_t e = 0; e < group.entries.size(); ++e, ++listed) {
      // The comma goes before each element but the first, so none is left trailing, which JSON
      // forbids.
      std::fprintf(out, "%s\n", e == 0 ? "" : ",");
      WriteEntry(out, e + 1, group.entries[e],
                 listed < wave_names.size() ? &wave_names[listed] : nullptr);
    }
    // An empty list closes on the same line, as [].
    std::fprintf(out, "%s]}", group.entries.empty() ? "" : "\n    ");
  }
  std::fprintf(out, "%s]\n}\n", sections.empty() ? "" : "\n  ");
}

}  // namespace dumper
