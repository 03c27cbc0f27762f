/*
 * Mixes decaying sine tones into 8-bit samples and wraps them as a WAV file in memory. The
 * functions at the end supply the tone lists. SynthesiseWav sizes its buffer by the latest tone
 * end and sums in floating point, clipping after the last tone is added, so overlapping tones mix.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "wavefile/canonical_wave.h"

namespace kitdata {

std::vector<std::uint8_t> SynthesiseWav(const std::vector<Tone>& tones) {
  double total = 0;
  for (const Tone& tone : tones)
    total = std::max(total, tone.start_seconds + tone.length_seconds);
  const auto count = static_cast<std::uint32_t>(total * kSoundRate);
  std::vector<double> mix(count, 0.0);
  for (const Tone& tone : tones) {
    const auto first = static_cast<std::uint32_t>(tone.start_seconds * kSoundRate);
    const auto length = static_cast<std::uint32_t>(tone.length_seconds * kSoundRate);
    for (std::uint32_t i = 0; i < length && first + i < count; ++i) {
      const double t = static_cast<double>(i) / kSoundRate;
      const double attack = std::min(1.0, t / 0.004);  // no click at the start
      // Fades linearly over the last 10 ms: 5 ms before the end the factor is 0.5.
      const double release = std::min(1.0, (tone.length_seconds - t) / 0.01);
      mix[first + i] += tone.amplitude * attack * release * std::exp(-tone.decay_per_second * t) *
                        std::sin(2 * std::numbers::pi * tone.frequency_hz * t);
    }
  }
  std::vector<std::uint8_t> samples(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const double clipped = std::clamp(mix[i], -1.0, 1.0);
    // Silence is 128; the clipped range maps to 1..255, so the cast cannot wrap.
    samples[i] = static_cast<std::uint8_t>(std::lround(128 + 127 * clipped));
  }
  return wavefile::CanonicalWaveBytes(samples, kSoundRate);
}

std::vector<Tone> LeadInChime() {
  // The tones overlap from 0.12 s to 0.35 s; their amplitudes add up to 0.85, below clipping.
  return {{0.00, 0.35, 1318.5, 0.45, 6.0}, {0.12, 0.45, 1760.0, 0.40, 5.0}};
}

std::vector<Tone> DefaultSound() { return {{0.00, 0.30, 880.0, 0.6, 9.0}}; }

std::vector<Tone> HandSound() {
  return {{0.00, 0.18, 392.0, 0.6, 3.0}, {0.20, 0.30, 261.6, 0.6, 4.0}};
}

}  // namespace kitdata
