/*
 * Turns the counts gathered in pass 1 into fixed ROM addresses, then fills the compiled file's
 * tables at those addresses. The layout step runs once, after pass 1: it settles the size limit,
 * walks the sections to place their group tables and writes everything ahead of the group entries.
 * Pass 2 then adds one group entry per call, relying on the table addresses, group counts and
 * voice data address left in RunState. Addresses include Offset, so it is subtracted again
 * wherever a file position is needed.
 */
#include "layout.h"

#include <array>
#include <vector>

#include "chipdecode/chip_rates.h"
#include "expressions.h"
#include "kitformat/compiled_section_layout.h"

namespace qv7 {
namespace {

// Subtracts as unsigned because signed overflow is undefined; INT32_MIN - 1 wraps to INT32_MAX.
int32_t WrappingDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

void FixEffectiveMaxSize(GlobalSettings& settings) {
  // Room is what the device holds from Offset on: 8000h bytes with Offset 7FF0h leave 10h. MaxSize
  // is only ever lowered, so a smaller script value stands.
  int32_t room = WrappingDifference(settings.device_size, settings.offset);
  if (room < settings.max_size)
    settings.max_size = room;
}

void PrintReport(RunState& state) {
  const GlobalSettings& settings = state.settings;
  WriteText(state.diagnostics, "GrpAdr      = %d bytes\n", settings.grp_adr);
  WriteText(state.diagnostics, "MaxSize     = %x (hex)\n",
            static_cast<unsigned>(settings.max_size));
  WriteText(state.diagnostics, "Offset      = %x (hex)\n", static_cast<unsigned>(settings.offset));
  WriteText(state.diagnostics, "Max Section = %d\n", state.sections.MaxSection());
  WriteText(state.diagnostics, "RampEn      = %s.\n", settings.ramp_enabled ? "Yes" : "No");
}

// Needs the final group counts, MaxSection and GrpAdr of pass 1. With Offset 600h, GrpAdr 3 and
// two sections of 3 and 1 groups, the section table is at 630h, the group tables at 638h and the
// voice data at 638h + 4 * 8 = 658h.
void FixAddresses(RunState& state) {
  const SectionTable& sections = state.sections;
  LayoutAddresses& addresses = state.addresses;
  int entry_size = GroupEntrySize(state.settings);
  addresses.section_table =
      static_cast<int64_t>(state.settings.offset) + kitformat::kSectionHeaderSize;
  addresses.group_tables =
      addresses.section_table + kitformat::kSectionRecordSize * int64_t{sections.MaxSection()};
  int64_t address = addresses.group_tables;
  for (int i = 1; i <= sections.MaxSection(); ++i) {
    // Stored before the address advances, so a section without groups gets the same address as the
    // section after it.
    state.sections.SetTableAddress(i, address);
    address += int64_t{entry_size} * sections.GroupCount(i);
  }
  // Without sections the voice data follows the (empty) group tables directly.
  addresses.voice_data = address;
}

void PrintSectionLine(RunState& state, int section) {
  uint8_t bits = state.sections.Attributes(section);
  WriteText(state.diagnostics, "<Sectin %04d> ", section);
  WriteText(state.diagnostics, "%s, ", (bits & kEdge) ? "Edge  " : "Level ");
  WriteText(state.diagnostics, "%s, ", (bits & kHold) ? "Hold  " : "UnHold");
  WriteText(state.diagnostics, "%s, ", (bits & kReTrg) ? "Retrg " : "NonRtg");
  WriteText(state.diagnostics, "Groups = %d\n", state.sections.GroupCount(section));
}

}  // namespace

int GroupEntrySize(const GlobalSettings& settings) {
  return kitformat::GroupEntrySize(settings.grp_adr);
}

int lay_out(RunState& state) {
  GlobalSettings& settings = state.settings;
  // Comes before the report, which prints the effective limit.
  FixEffectiveMaxSize(settings);
  PrintReport(state);
  bool written = true;

  std::vector<uint8_t> head;
  head.push_back(settings.ramp_enabled ? 0x80 : 0x00);
  // SbtMax 0 wraps to -1 and is stored as FF FF.
  PutLittleEndian(head, WrappingDifference(settings.sbt_max, 1), 2);
  head.push_back(0xFF);
  // The write stands left of && so that it is still attempted after an earlier one failed, while
  // the failure stays in the result.
  written = state.output.WriteAt(0, head.data(), head.size()) && written;

  if (chipencode::build_eq01_tables(settings.encoder_bits, settings.eq01_parameter, state.eq01) !=
      0)
    PrintLine(state.diagnostics, "Internal error");
  // Written even when the builder fails: with encoder bits 0 the table is 128 followed by zeros.
  written = state.output.WriteAt(kitformat::kDecodeTablePosition, state.eq01.decode.data(),
                                 kitformat::kDecodeTableSize) &&
            written;

  FixAddresses(state);
  std::vector<uint8_t> records;
  for (int i = 1; i <= state.sections.MaxSection(); ++i) {
    PrintSectionLine(state, i);
    records.push_back(state.sections.Attributes(i));
    PutLittleEndian(records, state.sections.TableAddress(i), 3);
  }
  written = state.output.WriteAt(kitformat::kSectionHeaderSize, records.data(), records.size()) &&
            written;

  std::vector<uint8_t> tail;
  tail.push_back(settings.eq01_configured ? 1 : 0);
  PutLittleEndian(tail, state.addresses.section_table, 3);
  tail.push_back(0xFF);
  PutLittleEndian(tail, state.addresses.group_tables, 3);
  tail.push_back(0xFF);
  PutLittleEndian(tail, state.addresses.voice_data, 3);
  // These 12 bytes fill positions 4 to 15, between the first four header bytes and the decode
  // table.
  written = state.output.WriteAt(4, tail.data(), tail.size()) && written;
  return written ? kOk : kWriteFailed;
}

int write_group_entry(RunState& state, int32_t section, std::string_view name, int32_t rate,
                      int32_t flag) {
  const Voice* voice = state.voices.Find(name);
  if (voice == nullptr)
    return kGroupUndefined;
  int code = static_cast<int>(voice->kind);
  // The range check must precede TakeEntryIndex, which indexes its array unchecked.
  if (code < 0 || !SectionTable::ValidNumber(section))
    return kInternal;
  SectionTable& sections = state.sections;
  int index = sections.TakeEntryIndex(section);
  // Pass 1 reserved room for exactly GroupCount entries; one more would land in the next section's
  // table or in the voice data.
  if (index >= sections.GroupCount(section))
    return kInternal;
  const GlobalSettings& settings = state.settings;
  int entry_size = GroupEntrySize(settings);
  // Third entry of a table at 638h, 8 bytes each, Offset 600h: 638h + 16 - 600h = file position
  // 72.
  int64_t position = sections.TableAddress(section) + int64_t{entry_size} * index - settings.offset;

  int flags = code;
  bool last = index + 1 == sections.GroupCount(section);
  if (last)
    flags += 0x80;
  WriteText(state.diagnostics, "Section[%3d]: Link %s %-9s (%02X%s)\n", section,
            KindLabel(voice->kind), voice->name.c_str(), flags, last ? "*" : " ");

  int64_t start_address = state.addresses.voice_data + voice->start;
  // The end is inclusive, hence + 1.
  int64_t sample_count = chipdecode::EntrySampleCount(voice->kind, voice->end - voice->start + 1);
  // A rate of 0 is refused in pass 1; the guard keeps the division defined regardless.
  int32_t divider = rate == 0 ? 0 : Divide(settings.rck / 8, rate);
  // The byte keeps the low 8 bits, so the chip would play another rate; the bytes stay as the
  // script makes them. Without a clock every divider is 0 by definition.
  if (settings.rck != 0 && !chipdecode::DividerFits(divider))
    WriteText(state.diagnostics,
              "Find Rate %d Hz of <%s> out of divider range %d..%d: %d kept as %d!\n", rate,
              voice->name.c_str(), static_cast<int>(chipdecode::kMinRateDivider),
              static_cast<int>(chipdecode::kMaxRateDivider), divider, divider & 0xFF);
  // Added after the link line is printed, so that line never shows the busy bit: an entry listed
  // as 82 is stored as C2.
  if (flag != 0)
    flags += 0x40;

  std::vector<uint8_t> entry;
  entry.push_back(static_cast<uint8_t>(flags));
  entry.push_back(static_cast<uint8_t>(divider));
  PutLittleEndian(entry, start_address, settings.grp_adr);
  // The negated count is cut to GrpAdr bytes in two's complement: 16 samples become F0 in one byte
  // and F0 FF in two.
  PutLittleEndian(entry, -sample_count, settings.grp_adr);
  return state.output.WriteAt(position, entry.data(), entry.size()) ? kOk : kWriteFailed;
}

}  // namespace qv7
