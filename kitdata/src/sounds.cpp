#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kitdata {
namespace {

void PutLe(std::uint8_t* at, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i)
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutTag(std::uint8_t* at, const char* tag) { std::copy(tag, tag + 4, at); }

}  // namespace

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
      const double release = std::min(1.0, (tone.length_seconds - t) / 0.01);
      mix[first + i] += tone.amplitude * attack * release * std::exp(-tone.decay_per_second * t) *
                        std::sin(2 * std::numbers::pi * tone.frequency_hz * t);
    }
  }
  const std::uint32_t data_size = count + (count % 2);  // RIFF chunks are word aligned
  std::vector<std::uint8_t> wav(44 + data_size, 0x80);
  std::uint8_t* header = wav.data();
  PutTag(header, "RIFF");
  PutLe(header + 4, 36 + data_size, 4);
  PutTag(header + 8, "WAVE");
  PutTag(header + 12, "fmt ");
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);  // PCM
  PutLe(header + 22, 1, 2);  // mono
  PutLe(header + 24, kSoundRate, 4);
  PutLe(header + 28, kSoundRate, 4);  // bytes per second
  PutLe(header + 32, 1, 2);           // block align
  PutLe(header + 34, 8, 2);           // bits per sample
  PutTag(header + 36, "data");
  PutLe(header + 40, count, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const double clipped = std::clamp(mix[i], -1.0, 1.0);
    wav[44 + i] = static_cast<std::uint8_t>(std::lround(128 + 127 * clipped));
  }
  return wav;
}

std::vector<Tone> LeadInChime() {
  return {{0.00, 0.35, 1318.5, 0.45, 6.0}, {0.12, 0.45, 1760.0, 0.40, 5.0}};
}

std::vector<Tone> DefaultSound() { return {{0.00, 0.30, 880.0, 0.6, 9.0}}; }

std::vector<Tone> HandSound() {
  return {{0.00, 0.18, 392.0, 0.6, 3.0}, {0.20, 0.30, 261.6, 0.6, 4.0}};
}

}  // namespace kitdata
