// Sample encoders of the chip's voice formats: 4-bit ADPCM, the EQ01 companding tables and the
// EQ01 5-byte block packer. Pure computation over samples, shared by qv7gen (which writes the
// codes into its output) and the workbench (which plays them back as the chip would).
#pragma once

#include <array>
#include <cstdint>

#include "chipdecode/adpcm_state.h"

namespace chipencode {

// The chip's 4-bit ADPCM decoder, which every ADPCM encoder writes for. The step rule and the
// limits live in one place, shared with the chip decoder library.
struct AdpcmDecoder : chipdecode::AdpcmState {
  // Applies one code; returns the decoded sample.
  constexpr int Decode(uint8_t code) { return chipdecode::ApplyAdpcmCode(*this, code); }
};

// The standard encoder: each code from the current sample alone. Its state follows the chip's
// decoder, so State().predicted is the sample the chip will play.
class AdpcmEncoder {
 public:
  uint8_t Encode(uint8_t sample);
  const chipdecode::AdpcmState& State() const { return state_; }
  // The decoded value of the last code (128 before the first).
  int Predicted() const { return state_.predicted; }

 private:
  chipdecode::AdpcmState state_;
};

// Packs two ADPCM codes per byte, the first in the low nibble.
class AdpcmPacker {
 public:
  // True when a byte is complete; it is then in `byte`.
  bool Add(uint8_t code, uint8_t& byte);
  // The half-filled byte (high nibble 0), if a code is pending.
  bool Flush(uint8_t& byte) const;

 private:
  uint8_t pending_ = 0;
  bool half_ = false;
};

struct Eq01Tables {
  int level_count = 0;  // N; 0 when the builder failed
  std::array<uint8_t, 256> encode{};
  std::array<uint8_t, 256> decode{};
};

// Builds the tables for `bits` 5..8 and companding parameter `mu` and returns 0. Any other
// `bits` leaves both tables zero but decode[0] = 128 and returns -1; the caller reports it.
int build_eq01_tables(int bits, int32_t mu, Eq01Tables& tables);

// Packs 5-bit codes, 8 per 5-byte block: bit 0 of code k into bit k of byte 0, bits 1-4 into
// the low (even k) or high (odd k) nibble of byte 1 + k / 2. Unused slots hold code 16.
class Eq01Packer {
 public:
  static constexpr int kBlockSize = 5;
  // True when the block is complete; it is then in block().
  bool Add(uint8_t code);
  bool HasPartialBlock() const { return slot_ != 0; }
  const std::array<uint8_t, kBlockSize>& Block() const { return block_; }

 private:
  std::array<uint8_t, kBlockSize> block_{};
  int slot_ = 0;
};

}  // namespace chipencode
