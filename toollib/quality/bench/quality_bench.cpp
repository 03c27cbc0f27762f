// Q's cost: one minute of sound prepared as a source, and one copy of it played at 8000 Hz
// measured, for speech and for other sounds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "quality/perceptual_quality.h"

namespace {

constexpr double kRate = 22050.0;
constexpr double kSeconds = 60.0;

// A voiced sound gliding in pitch, a syllable every quarter second, with a little noise.
std::vector<float> Syllables(double rate, double seconds) {
  // Sounds are built directly at the asked rate, so the 8000 Hz copy comes from its own formula
  // rather than from resampling the source.
  std::vector<float> out(static_cast<std::size_t>(rate * seconds));
  // A fixed seed gives the same noise in every run, which keeps timings comparable.
  std::uint32_t state = 1;
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The phase is summed step by step because the pitch moves between 90 and 150 Hz; this keeps
    // the wave continuous.
    phase += 2.0 * std::numbers::pi * (120.0 + 30.0 * std::sin(3.0 * t)) / rate;
    state = state * 1664525u + 1013904223u;
    // The negative half of a 2 Hz sine is cut to zero: 0.25 s of voice, then 0.25 s holding only
    // the noise, which is added outside the envelope and stays within 0.005 of zero.
    const double envelope = std::max(0.0, std::sin(2.0 * std::numbers::pi * 2.0 * t));
    out[i] = static_cast<float>(envelope * (0.3 * std::sin(phase) + 0.1 * std::sin(5.0 * phase)) +
                                0.01 * (static_cast<double>(state) / 4294967296.0 - 0.5));
  }
  return out;
}

// Prepare runs inside the timed loop, while both signals are built before it and cost nothing in
// the result.
void BmPrepareAndMeasureAMinute(benchmark::State& state) {
  const auto content = static_cast<quality::Content>(state.range(0));
  const std::vector<float> source = Syllables(kRate, kSeconds);
  const std::vector<float> copy = Syllables(8000.0, kSeconds);
  for (auto _ : state) {
    quality::Reference reference;
    std::string error;
    double mos = 0.0;
    if (!reference.Prepare({source, kRate}, content, error) ||
        !reference.Measure({copy, 8000.0}, mos, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mos);
  }
}
BENCHMARK(BmPrepareAndMeasureAMinute)
    ->Arg(static_cast<int>(quality::Content::kSpeech))
    ->Arg(static_cast<int>(quality::Content::kSound))
    ->Unit(benchmark::kMillisecond);

// Prepare runs once before the loop, so only Measure is timed, as when many copies share one
// source.
void BmMeasureAMinute(benchmark::State& state) {
  const auto content = static_cast<quality::Content>(state.range(0));
  const std::vector<float> source = Syllables(kRate, kSeconds);
  const std::vector<float> copy = Syllables(8000.0, kSeconds);
  quality::Reference reference;
  std::string error;
  if (!reference.Prepare({source, kRate}, content, error))
    state.SkipWithError(error.c_str());
  for (auto _ : state) {
    double mos = 0.0;
    if (!reference.Measure({copy, 8000.0}, mos, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mos);
  }
}
BENCHMARK(BmMeasureAMinute)
    ->Arg(static_cast<int>(quality::Content::kSpeech))
    ->Arg(static_cast<int>(quality::Content::kSound))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
