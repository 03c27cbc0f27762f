// The chip's 4-bit ADPCM state machine, shared by qv7gen's encoder (which tracks what the chip
// will play) and the decoder, so both follow one step rule by construction.
//
// A code holds the sign in bit 3 and the magnitude m (0..7) in bits 0-2. Each code moves the
// prediction by step * m + step / 2 in the sign's direction, limits it to 0..255, then adapts
// the step: doubled after m > 4 while it is at most 7, halved after m = 0 while above 1, so the
// step is always 1, 2, 4 or 8. Every voice starts at prediction 128, step 1.
#pragma once

#include <cstdint>

namespace chipdecode {

struct AdpcmState {
  int predicted = 128;
  int step = 1;
};

// Applies one code (only its low 4 bits count) and returns the new prediction: the sample the
// chip plays for that code.
constexpr std::uint8_t ApplyAdpcmCode(AdpcmState& state, std::uint8_t code) {
  const int magnitude = code & 7;
  const int change = state.step * magnitude + state.step / 2;
  int predicted = (code & 8) != 0 ? state.predicted - change : state.predicted + change;
  if (predicted < 0)
    predicted = 0;
  if (predicted > 255)
    predicted = 255;
  state.predicted = predicted;
  if (magnitude > 4 && state.step <= 7)
    state.step *= 2;
  else if (magnitude == 0 && state.step > 1)
    state.step /= 2;
  return static_cast<std::uint8_t>(predicted);
}

}  // namespace chipdecode
