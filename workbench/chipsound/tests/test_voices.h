// Voices for the tests and the benchmark: a speech-like signal, WAV files of it on disk, and
// the project items that name them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/voice_project.h"
#include "riff_test_files.h"
#include "testing/voice_items.h"

namespace workbench::testing {

// A tone gliding in pitch and loudness with a little noise: swings fast enough to saturate the
// ADPCM step, touches both rails, rests at 128 for a while.
inline std::vector<std::uint8_t> SpeechLikeVoice(std::size_t count, unsigned seed) {
  std::vector<std::uint8_t> samples(count);
  std::uint32_t noise = seed;
  for (std::size_t i = 0; i < count; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double loudness = 0.5 + 0.5 * std::sin(static_cast<double>(i) * 0.0007 + seed);
    const double tone =
        140.0 * loudness * std::sin(static_cast<double>(i) * (0.05 + 0.00002 * (i % 3000)));
    const int value = 128 + static_cast<int>(tone) + static_cast<int>((noise >> 24) % 9) - 4;
    samples[i] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  }
  const std::size_t rest = std::min<std::size_t>(count / 4, 200);
  std::fill_n(samples.begin() + static_cast<long>(count / 2), rest, 128);
  return samples;
}

// A canonical 8-bit mono WAV file.
inline void WriteVoiceFile(const std::filesystem::path& path,
                           const std::vector<std::uint8_t>& samples, std::uint32_t rate = 8000) {
  const std::string bytes =
      wavefile::testing::RiffBuilder().Format(rate).Data({samples.begin(), samples.end()}).Bytes();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// A voice file item as the Compiler page adds it, under the name `name`.
inline VoiceItem Item(VoiceKind kind, uint32_t rate, const std::string& path,
                      const std::string& name = "voice.wav") {
  VoiceItem item = VoiceFileItem(kind, path, rate);
  item.name = name;
  return item;
}

}  // namespace workbench::testing
