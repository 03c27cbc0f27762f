/*
 * Adds up squared signal and squared error in one pass over the source, then turns their ratio
 * into decibels once the zero sums are dealt with.
 */
#include "chipsound/voice_snr.h"

#include <cmath>
#include <limits>

namespace workbench {

double VoiceSnrDb(std::span<const std::uint8_t> source, std::span<const std::uint8_t> decoded) {
  // 64-bit sums: 2^26 samples of at most 255^2 each stay far below 2^63.
  std::uint64_t signal = 0;
  std::uint64_t noise = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const int centred = source[i] - 128;
    const int played = i < decoded.size() ? decoded[i] : 128;
    const int difference = played - source[i];
    signal += static_cast<std::uint64_t>(centred * centred);
    noise += static_cast<std::uint64_t>(difference * difference);
  }
  // Tested before the signal: a silent source decoded exactly has both sums at 0 and must give
  // +infinity.
  if (noise == 0)
    return std::numeric_limits<double>::infinity();
  if (signal == 0)
    return -std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(static_cast<double>(signal) / static_cast<double>(noise));
}

}  // namespace workbench
