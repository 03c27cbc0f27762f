// Decoding one voice's encoded bytes into the 8-bit samples the chip plays (128 is silence).
// Pure computation over memory: the workbench can decode a voice it encoded in memory, and the
// section reader decodes voices it found in a file.
//
//   PCM     one sample per byte, as stored
//   ADPCM   two 4-bit codes per byte, the first in the low nibble, through AdpcmState
//   EQ01    8 samples per 5-byte block: sample k's code has bit 0 in bit k of byte 0 and bits
//           1-4 in the low (even k) or high (odd k) nibble of byte 1 + k / 2; each 5-bit code
//           is looked up in the decode table the compiled section carries
//   silence no data, every sample 128
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace chipdecode {

// The kind codes of group entries (flag bits 0-2).
enum class VoiceKind : std::uint8_t { kSilence = 0, kPcm = 1, kAdpcm = 2, kEq01 = 4 };

inline constexpr int kEq01CodeCount = 32;
using Eq01DecodeTable = std::array<std::uint8_t, kEq01CodeCount>;

// "silence", "PCM", "ADPCM" or "EQ01".
const char* VoiceKindName(VoiceKind kind);

// Encoded bytes a voice of sample_count samples occupies: 0, n, (n + 1) / 2, ((n + 7) / 8) * 5.
std::uint64_t EncodedSize(VoiceKind kind, std::uint64_t sample_count);
// The sample count a group entry carries for `bytes` bytes of voice data: PCM the bytes, ADPCM
// twice the bytes (an odd count is rounded up by the pad nibble), EQ01 8 per 5-byte block
// (rounded up to a multiple of 8); for a silence `bytes` is its length and comes back as it is.
std::int64_t EntrySampleCount(VoiceKind kind, std::int64_t bytes);

// Fills samples (its size is the sample count) from data. False, leaving samples unspecified,
// when data holds fewer than encoded_size(kind, samples.size()) bytes or the kind is unknown;
// bytes beyond that size are not read.
bool DecodeVoice(VoiceKind kind, std::span<const std::uint8_t> data,
                 const Eq01DecodeTable& eq01_table, std::span<std::uint8_t> samples);

}  // namespace chipdecode
