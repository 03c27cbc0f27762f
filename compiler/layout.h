// Layout of the compiled-section file and the group entries.
//
// File format (little-endian; addresses are ROM addresses, file position = address - Offset):
//   0  header: ramp flag 0x80/0x00, SbtMax-1 (16 bits), 0xFF, EQ01 flag, section table address
//      (24 bits), 0xFF, group tables address (24), 0xFF, voice data address (24)
//   16 the first 32 bytes of the EQ01 decode table
//   48 one 4-byte record per section 1..MaxSection: attribute bits, group table address (24)
//   then the group tables, entries of 2 + 2*GrpAdr bytes: flags, rate divider, start address
//   and negated sample count (GrpAdr bytes each); then the voice data.
#pragma once

#include <cstdint>
#include <string_view>

#include "run_state.h"

namespace qv7 {

// End of an error-free pass 1: fixes the effective MaxSize and every address, prints the
// layout report and writes the header, decode table and section table. Returns kOk or
// kWriteFailed.
int lay_out(RunState& state);

// Pass 2: writes the next entry of `section` for voice `name` with rate expression `rate`
// and busy flag `flag`, and prints its link line, then a warning line (not counted) when the
// clock is set and the rate's divider does not fit the byte (it keeps the low 8 bits, as it
// always has). Returns kOk, kGroupUndefined, kInternal
// (an entry pass 1 did not count) or kWriteFailed.
int write_group_entry(RunState& state, int32_t section, std::string_view name, int32_t rate,
                      int32_t flag);

// Bytes of one group entry for the current GrpAdr.
int GroupEntrySize(const GlobalSettings& settings);

}  // namespace qv7
