// Sample encoders: 4-bit ADPCM, the EQ01 companding tables and the EQ01 5-byte block packer.
// Pure computation; reading and writing files is voice_encoding's job.
#pragma once

#include <array>
#include <cstdint>

#include "diagnostics.h"

namespace qv7 {

// The chip's 4-bit ADPCM decoder, which every ADPCM encoder writes for: a code (bit 3 the
// sign, bits 0-2 the magnitude m) moves the predicted value by step * m + step / 2, limited to
// 0..255; m > 4 doubles the step (up to 8), m = 0 halves it (down to 1).
struct AdpcmDecoder {
  int predicted = 128;
  int step = 1;

  // Applies one code; returns the decoded sample.
  constexpr int decode(uint8_t code) { return apply(code & 7, (code & 8) != 0); }
  // The same for a code given as magnitude (0..7) and sign.
  constexpr int apply(int magnitude, bool negative) {
    int change = step * magnitude + step / 2;
    predicted += negative ? -change : change;
    if (predicted < 0)
      predicted = 0;
    if (predicted > 255)
      predicted = 255;
    if (magnitude > 4 && step <= 7)
      step *= 2;
    else if (magnitude == 0 && step > 1)
      step /= 2;
    return predicted;
  }
};

// The standard encoder: each code from the current sample alone.
class AdpcmEncoder {
public:
  uint8_t encode(uint8_t sample);
  // The decoded value of the last code (128 before the first).
  int predicted() const { return decoder_.predicted; }

private:
  AdpcmDecoder decoder_;
};

// Packs two ADPCM codes per byte, the first in the low nibble.
class AdpcmPacker {
public:
  // True when a byte is complete; it is then in `byte`.
  bool add(uint8_t code, uint8_t& byte);
  // The half-filled byte (high nibble 0), if a code is pending.
  bool flush(uint8_t& byte) const;

private:
  uint8_t pending_ = 0;
  bool half_ = false;
};

struct Eq01Tables {
  int level_count = 0;  // N; 0 when the builder failed
  std::array<uint8_t, 256> encode{};
  std::array<uint8_t, 256> decode{};
};

// Builds the tables for `bits` 5..8 and companding parameter `mu`. Any other `bits` prints the
// line "Internal error", leaves both tables zero but decode[0] = 128, and returns -1.
int build_eq01_tables(int bits, int32_t mu, Eq01Tables& tables, Diagnostics& diagnostics);

// Packs 5-bit codes, 8 per 5-byte block: bit 0 of code k into bit k of byte 0, bits 1-4 into
// the low (even k) or high (odd k) nibble of byte 1 + k / 2. Unused slots hold code 16.
class Eq01Packer {
public:
  static constexpr int kBlockSize = 5;
  // True when the block is complete; it is then in block().
  bool add(uint8_t code);
  bool has_partial_block() const { return slot_ != 0; }
  const std::array<uint8_t, kBlockSize>& block() const { return block_; }

private:
  std::array<uint8_t, kBlockSize> block_{};
  int slot_ = 0;
};

}  // namespace qv7
