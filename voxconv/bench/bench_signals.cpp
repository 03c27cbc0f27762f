// Writes the benchmark's source files, 16-bit stereo WAV, into a folder:
//   speech.wav  60 s at 44100 Hz: espeak-ng's speech (given as a WAV file) resampled, looped,
//               with the right channel a little quieter and later than the left
//   music.wav   60 s at 44100 Hz: chords with harmonics, a bass line and noise bursts
//   long.wav    10 min at 48000 Hz: the music made at 48000 Hz, ten times over
// Everything is computed, so the files are the same on every run.
//
//   voxconv_bench_signals FOLDER SPOKEN.wav
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Stereo = std::vector<float>;  // interleaved left, right

bool WriteWave(const std::string& path, int rate, const Stereo& frames, int repeats = 1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  bool written = true;
  for (int i = 0; i < repeats && written; ++i)
    written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size() / 2)) ==
              static_cast<sf_count_t>(frames.size() / 2);
  return sf_close(file) == 0 && written;
}

double Note(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

// Chords I-V-vi-IV in C, two seconds each, struck on every beat (120 per minute).
Stereo Music(int rate, double seconds) {
  const int chords[4][3] = {{-9, -5, -2}, {-2, 2, 5}, {0, 3, 7}, {-4, 0, 3}};  // C G Am F
  const int bass[4] = {-33, -26, -24, -28};
  const std::int64_t frames = static_cast<std::int64_t>(seconds * rate);
  Stereo out(static_cast<size_t>(frames) * 2);
  std::uint32_t noise = 12345;
  double hiss = 0.0;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const int chord = static_cast<int>(t / 2.0) % 4;
    const double beat = std::fmod(t, 0.5);
    const double envelope = std::min(1.0, beat * 200.0) * std::exp(-beat * 4.0);
    double left = 0.0;
    double right = 0.0;
    for (int voice = 0; voice < 3; ++voice) {
      const double frequency = Note(chords[chord][voice]);
      double tone = 0.0;
      for (int harmonic = 1; harmonic <= 6; ++harmonic)
        tone += std::sin(2.0 * std::numbers::pi * frequency * harmonic * t) / (harmonic * harmonic);
      left += tone * (0.5 + 0.2 * voice);
      right += tone * (0.9 - 0.2 * voice);
    }
    const double low = std::sin(2.0 * std::numbers::pi * Note(bass[chord]) * t) *
                       std::exp(-std::fmod(t, 1.0) * 2.0);
    noise = noise * 1664525u + 1013904223u;
    const double white = (static_cast<double>(noise >> 8) / (1 << 24)) - 0.5;
    const double tick = std::fmod(t + 0.25, 0.5);
    hiss = white - hiss * 0.5;  // a bright noise for the hi-hat
    const double hat = hiss * std::exp(-tick * 60.0);
    out[static_cast<size_t>(i) * 2] =
        static_cast<float>(0.12 * envelope * left + 0.3 * low + 0.25 * hat);
    out[static_cast<size_t>(i) * 2 + 1] =
        static_cast<float>(0.12 * envelope * right + 0.3 * low + 0.2 * hat);
  }
  return out;
}

bool ReadMono(const std::string& path, std::vector<float>& samples, int& rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  samples.resize(static_cast<size_t>(info.frames));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = frames[i * static_cast<size_t>(info.channels)];
  rate = info.samplerate;
  return true;
}

Stereo Speech(const std::vector<float>& spoken, int spoken_rate, int rate, double seconds) {
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  std::vector<float> resampled(
      static_cast<size_t>(std::ceil(spoken.size() * static_cast<double>(rate) / spoken_rate)) + 16);
  size_t done = 0;
  soxr_oneshot(spoken_rate, rate, 1, spoken.data(), spoken.size(), nullptr, resampled.data(),
               resampled.size(), &done, nullptr, &quality, nullptr);
  resampled.resize(done);
  const std::int64_t frames = static_cast<std::int64_t>(seconds * rate);
  const std::int64_t delay = rate / 2000;  // half a millisecond
  Stereo out(static_cast<size_t>(frames) * 2);
  for (std::int64_t i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>(i) % resampled.size();
    const size_t late =
        static_cast<size_t>(i + static_cast<std::int64_t>(resampled.size()) - delay) %
        resampled.size();
    out[static_cast<size_t>(i) * 2] = resampled[at];
    out[static_cast<size_t>(i) * 2 + 1] = 0.8f * resampled[late];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: voxconv_bench_signals FOLDER SPOKEN.wav\n", stderr);
    return 1;
  }
  const std::string folder = argv[1];
  std::vector<float> spoken;
  int spoken_rate = 0;
  if (!ReadMono(argv[2], spoken, spoken_rate) || spoken.empty())
    return 1;
  if (!WriteWave(folder + "/speech.wav", 44100, Speech(spoken, spoken_rate, 44100, 60.0)) ||
      !WriteWave(folder + "/music.wav", 44100, Music(44100, 60.0)) ||
      !WriteWave(folder + "/long.wav", 48000, Music(48000, 60.0), 10))
    return 1;
  return 0;
}
