/*
 * Builds a complete 8-bit mono PCM WAV file in memory. CanonicalWaveBytes asks CanonicalWaveHeader
 * for the 44 header bytes, then places the samples behind them. Both use CanonicalPadSize, so the
 * size in the header agrees with the bytes laid out.
 */
#include "wavefile/canonical_wave.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace wavefile {
namespace {

// Lowest byte first, whatever the machine's byte order: 8000 (0x1F40) in width 4 becomes 40 1F 00
// 00.
void PutLe(std::uint8_t* at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i)
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kCanonicalHeaderSize> CanonicalWaveHeader(std::uint32_t samples,
                                                                   std::uint32_t rate_hz) {
  assert(samples <= kMaxCanonicalSamples);
  std::array<std::uint8_t, kCanonicalHeaderSize> header{};
  std::uint8_t* bytes = header.data();
  std::memcpy(bytes, "RIFF", 4);
  // Counts everything after these first 8 bytes: 3 samples give 36 + 3 + 1 = 40, and none give 36.
  PutLe(bytes + 4, 36 + samples + CanonicalPadSize(samples), 4);
  std::memcpy(bytes + 8, "WAVEfmt ", 8);
  PutLe(bytes + 16, 16, 4);  // format chunk size
  PutLe(bytes + 20, 1, 2);   // integer PCM
  PutLe(bytes + 22, 1, 2);   // mono
  PutLe(bytes + 24, rate_hz, 4);
  PutLe(bytes + 28, rate_hz, 4);  // bytes per second: one byte per sample
  PutLe(bytes + 32, 1, 2);        // bytes per frame
  PutLe(bytes + 34, 8, 2);        // bits per sample
  std::memcpy(bytes + 36, "data", 4);
  PutLe(bytes + 40, samples, 4);
  return header;
}

std::vector<std::uint8_t> CanonicalWaveBytes(std::span<const std::uint8_t> samples,
                                             std::uint32_t rate_hz) {
  const auto count = static_cast<std::uint32_t>(samples.size());
  const auto header = CanonicalWaveHeader(count, rate_hz);
  // The zero fill already supplies the pad byte, as the copies below stop before it.
  std::vector<std::uint8_t> bytes(kCanonicalHeaderSize + count + CanonicalPadSize(count), 0);
  std::copy(header.begin(), header.end(), bytes.begin());
  std::copy(samples.begin(), samples.end(), bytes.begin() + kCanonicalHeaderSize);
  return bytes;
}

}  // namespace wavefile
