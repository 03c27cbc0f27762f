// The kit's voice file, written the same way by every tool that writes one: a canonical 8-bit
// mono WAV file with the 44-byte header (PCM format 1, the samples from byte 44) that qv7gen
// reads. RIFF keeps chunks word aligned, so after an odd number of samples one pad byte 0
// follows the data; the RIFF size counts it, the data size does not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wavefile {

inline constexpr std::size_t kCanonicalHeaderSize = 44;
// The most samples a canonical file can hold: its RIFF size (36 + samples + pad) is 32 bits.
inline constexpr std::uint32_t kMaxCanonicalSamples = 0xFFFFFFFFU - 37;

// The pad bytes that follow `samples` data bytes: 1 when the count is odd, else 0.
constexpr std::uint32_t CanonicalPadSize(std::uint32_t samples) { return samples & 1U; }

// The header of a file holding `samples` bytes (at most kMaxCanonicalSamples) at `rate_hz`.
std::array<std::uint8_t, kCanonicalHeaderSize> CanonicalWaveHeader(std::uint32_t samples,
                                                                   std::uint32_t rate_hz);

// The whole file: header, samples and pad byte. `samples` holds at most kMaxCanonicalSamples.
std::vector<std::uint8_t> CanonicalWaveBytes(std::span<const std::uint8_t> samples,
                                             std::uint32_t rate_hz);

}  // namespace wavefile
