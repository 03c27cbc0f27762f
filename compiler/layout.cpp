#include "layout.h"

#include <array>
#include <vector>

#include "expressions.h"

namespace qv7 {
namespace {

constexpr int64_t kSectionTablePosition = 48;
constexpr int64_t kDecodeTablePosition = 16;

int32_t wrapping_difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

void fix_effective_max_size(GlobalSettings& settings) {
  int32_t room = wrapping_difference(settings.device_size, settings.offset);
  if (room < settings.max_size)
    settings.max_size = room;
}

void print_report(RunState& state) {
  const GlobalSettings& settings = state.settings;
  write_text(state.diagnostics, "GrpAdr      = %d bytes\n", settings.grp_adr);
  write_text(state.diagnostics, "MaxSize     = %x (hex)\n",
             static_cast<unsigned>(settings.max_size));
  write_text(state.diagnostics, "Offset      = %x (hex)\n", static_cast<unsigned>(settings.offset));
  write_text(state.diagnostics, "Max Section = %d\n", state.sections.max_section());
  write_text(state.diagnostics, "RampEn      = %s.\n", settings.ramp_enabled ? "Yes" : "No");
}

void fix_addresses(RunState& state) {
  const SectionTable& sections = state.sections;
  LayoutAddresses& addresses = state.addresses;
  int entry_size = group_entry_size(state.settings);
  addresses.section_table = static_cast<int64_t>(state.settings.offset) + kSectionTablePosition;
  addresses.group_tables = addresses.section_table + 4 * int64_t{sections.max_section()};
  int64_t address = addresses.group_tables;
  for (int i = 1; i <= sections.max_section(); ++i) {
    state.sections.set_table_address(i, address);
    address += int64_t{entry_size} * sections.group_count(i);
  }
  // Without sections the voice data follows the (empty) group tables directly.
  addresses.voice_data = address;
}

void print_section_line(RunState& state, int section) {
  uint8_t bits = state.sections.attributes(section);
  write_text(state.diagnostics, "<Sectin %04d> ", section);
  write_text(state.diagnostics, "%s, ", (bits & kEdge) ? "Edge  " : "Level ");
  write_text(state.diagnostics, "%s, ", (bits & kHold) ? "Hold  " : "UnHold");
  write_text(state.diagnostics, "%s, ", (bits & kReTrg) ? "Retrg " : "NonRtg");
  write_text(state.diagnostics, "Groups = %d\n", state.sections.group_count(section));
}

}  // namespace

int group_entry_size(const GlobalSettings& settings) { return 2 + 2 * settings.grp_adr; }

int lay_out(RunState& state) {
  GlobalSettings& settings = state.settings;
  fix_effective_max_size(settings);
  print_report(state);
  bool written = true;

  std::vector<uint8_t> head;
  head.push_back(settings.ramp_enabled ? 0x80 : 0x00);
  put_little_endian(head, wrapping_difference(settings.sbt_max, 1), 2);
  head.push_back(0xFF);
  written = state.output.write_at(0, head.data(), head.size()) && written;

  build_eq01_tables(settings.encoder_bits, settings.eq01_parameter, state.eq01, state.diagnostics);
  written = state.output.write_at(kDecodeTablePosition, state.eq01.decode.data(), 32) && written;

  fix_addresses(state);
  std::vector<uint8_t> records;
  for (int i = 1; i <= state.sections.max_section(); ++i) {
    print_section_line(state, i);
    records.push_back(state.sections.attributes(i));
    put_little_endian(records, state.sections.table_address(i), 3);
  }
  written = state.output.write_at(kSectionTablePosition, records.data(), records.size()) && written;

  std::vector<uint8_t> tail;
  tail.push_back(settings.eq01_configured ? 1 : 0);
  put_little_endian(tail, state.addresses.section_table, 3);
  tail.push_back(0xFF);
  put_little_endian(tail, state.addresses.group_tables, 3);
  tail.push_back(0xFF);
  put_little_endian(tail, state.addresses.voice_data, 3);
  written = state.output.write_at(4, tail.data(), tail.size()) && written;
  return written ? kOk : kWriteFailed;
}

int write_group_entry(RunState& state, int32_t section, std::string_view name, int32_t rate,
                      int32_t flag) {
  const Voice* voice = state.voices.find(name);
  if (voice == nullptr)
    return kGroupUndefined;
  int code = kind_code(voice->kind);
  if (code < 0 || !SectionTable::valid_number(section))
    return kInternal;
  SectionTable& sections = state.sections;
  int index = sections.take_entry_index(section);
  if (index >= sections.group_count(section))
    return kInternal;
  const GlobalSettings& settings = state.settings;
  int entry_size = group_entry_size(settings);
  int64_t position =
      sections.table_address(section) + int64_t{entry_size} * index - settings.offset;

  int flags = code;
  bool last = index + 1 == sections.group_count(section);
  if (last)
    flags += 0x80;
  write_text(state.diagnostics, "Section[%3d]: Link %s %-9s (%02X%s)\n", section,
             kind_label(voice->kind), voice->name.c_str(), flags, last ? "*" : " ");

  int64_t start_address = state.addresses.voice_data + voice->start;
  int64_t sample_count = entry_sample_count(*voice);
  // A rate of 0 is refused in pass 1; the guard keeps the division defined regardless.
  int32_t divider = rate == 0 ? 0 : divide(settings.rck / 8, rate);
  if (flag != 0)
    flags += 0x40;

  std::vector<uint8_t> entry;
  entry.push_back(static_cast<uint8_t>(flags));
  entry.push_back(static_cast<uint8_t>(divider));
  put_little_endian(entry, start_address, settings.grp_adr);
  put_little_endian(entry, -sample_count, settings.grp_adr);
  return state.output.write_at(position, entry.data(), entry.size()) ? kOk : kWriteFailed;
}

}  // namespace qv7
