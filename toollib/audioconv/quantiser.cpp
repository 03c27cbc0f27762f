#include "quantiser.h"

#include <cmath>

namespace audioconv {

double Quantiser::Uniform() {
  // splitmix64: small, fast and the same on every platform, unlike the standard library's
  // distributions.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

void Quantiser::Quantise(std::span<const float> samples, std::vector<std::uint8_t>& bytes) {
  bytes.reserve(bytes.size() + samples.size());
  for (float sample : samples) {
    double level = static_cast<double>(sample) * gain_ * 128.0;
    // A sample exactly on a level needs no requantising, and dither there would only add
    // noise: hiss in digital silence, or on an 8-bit source kept at its own rate.
    if (dither_ && level != std::floor(level))
      level += Uniform() - Uniform();
    double step = std::floor(level + 0.5);
    // The comparisons are written so that a NaN (from an overflowing filter) counts as clipped
    // and lands on silence instead of an undefined conversion.
    if (!(step >= -128.0 && step <= 127.0)) {
      ++clipped_;
      step = step > 127.0 ? 127.0 : step < -128.0 ? -128.0 : 0.0;
    }
    bytes.push_back(static_cast<std::uint8_t>(static_cast<int>(step) + 128));
  }
}

}  // namespace audioconv
