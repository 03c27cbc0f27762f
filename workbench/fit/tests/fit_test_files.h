// Voice sources for the fit's tests: tones and noise written with libsndfile, 8-bit mono WAV
// items and 16-bit converted items made from them.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "audioconv/audio_conversion.h"
#include "core/converted_voice.h"
#include "core/voice_project.h"
#include "core/wave_header.h"
#include "sound_files.h"

namespace workbench::fit_testing {

// A mono tone of `frequency` Hz, 16-bit PCM WAV, at `rate` Hz.
inline bool WriteTone(const std::string& path, int rate, double seconds, double frequency,
                      double amplitude = 0.5) {
  return audioconv_testing::WriteSound(
      path, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
      audioconv_testing::Tone(rate, 1, seconds, frequency, amplitude));
}

// A mix of two tones and a little deterministic noise, 8-bit unsigned WAV at `rate` Hz.
inline bool WriteEightBitVoice(const std::string& path, int rate, double seconds, double low,
                               double high) {
  std::uint64_t state = 12345;
  audioconv_testing::Signal signal{
      rate, 1, static_cast<std::int64_t>(seconds * rate), [=](std::int64_t frame, int) mutable {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double noise = static_cast<double>(state >> 40) / double(1 << 24) - 0.5;
        const double t = static_cast<double>(frame) / rate;
        return 0.4 * std::sin(2 * std::numbers::pi * low * t) +
               0.2 * std::sin(2 * std::numbers::pi * high * t) + 0.05 * noise;
      }};
  return audioconv_testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, signal);
}

// A raw item of an 8-bit mono WAV file, as "Add File" makes it.
inline VoiceItem RawItem(const VoiceProject& project, const std::string& path) {
  VoiceItem item;
  item.kind = VoiceKind::kRaw;
  item.path = path;
  item.name = path;
  const WaveInfo info = ReadWaveInfo(path);
  item.sample_rate = info.sample_rate;
  item.size = project.SizeInChip(item.kind, info.data_size);
  return item;
}

// A converted item of any sound file at `rate` Hz.
inline VoiceItem ConvertedItem(const VoiceProject& project, const std::string& path, int rate,
                               VoiceKind kind = VoiceKind::kRaw) {
  VoiceItem item;
  item.kind = kind;
  audioconv::Settings settings = DefaultConversion();
  settings.rate_hz = rate;
  FillConvertedItem(project, path, settings, item);
  item.kind = kind;
  item.size = project.SizeInChip(kind, item.converted_samples);
  return item;
}

}  // namespace workbench::fit_testing
