// Pass 2: encoding one voice's WAV samples into the output at the place the layout gave it.
#pragma once

#include <string_view>

#include "run_state.h"

namespace qv7 {

// Encodes voice `name` (PCM copy, ADPCM with the standard or, when `$Search` set a state
// count, the search encoder, or EQ01) at voice data address - Offset + its start,
// writing its progress text. A silence, and an EQ01 voice without a configured encoder, write
// nothing. Returns kOk, kFileOpenError, kInvalidWave, kReadFailed (the WAV data ends early),
// kWriteFailed, or kInternal (the sample count no longer matches the reservation, or the voice
// is unknown).
int encode_voice(RunState& state, std::string_view name);

}  // namespace qv7
