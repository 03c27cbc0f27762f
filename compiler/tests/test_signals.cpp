/*
 * Computes test sounds sample by sample as unsigned bytes around the midpoint 128. Most generators
 * build a signed double around zero and pass it to ToSample; silence and the square wave write
 * their bytes directly. Phases, filters and random engines are local with fixed seeds, so a
 * repeated call gives the same bytes, though the random distributions may differ between standard
 * libraries.
 */
#include "test_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace qv7::test {
namespace {

constexpr double kRate = 16000.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Clamping must come before the cast, which would wrap: 200 becomes 328 and then 255, where a bare
// cast would give 72.
uint8_t ToSample(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(128.0 + value), 0L, 255L));
}

// Two-pole resonator at `frequency` Hz with bandwidth `bandwidth` Hz.
struct Resonator {
  double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
  Resonator(double frequency, double bandwidth) {
    // The pole radius stays below 1 for a positive bandwidth, so the ringing dies out; 90 Hz gives
    // about 0.982.
    double r = std::exp(-std::numbers::pi * bandwidth / kRate);
    a1 = 2.0 * r * std::cos(kTwoPi * frequency / kRate);
    a2 = -r * r;
    gain = 1.0 - r;
  }
  double Run(double x) {
    double y = gain * x + a1 * y1 + a2 * y2;
    // The older output must be saved before y1 is overwritten.
    y2 = y1;
    y1 = y;
    return y;
  }
};

}  // namespace

std::vector<uint8_t> SilenceSignal(size_t samples) { return std::vector<uint8_t>(samples, 128); }

// The period must not be zero. Half of it is rounded down, so a period of 5 gives two high samples
// and three low ones.
std::vector<uint8_t> SquareSignal(size_t samples, size_t period) {
  std::vector<uint8_t> signal(samples);
  for (size_t i = 0; i < samples; ++i)
    signal[i] = (i % period) < period / 2 ? 255 : 0;
  return signal;
}

std::vector<uint8_t> ClippedNoiseSignal(size_t samples) {
  std::mt19937 random(19);
  std::uniform_real_distribution<double> noise(-256.0, 256.0);
  std::vector<uint8_t> signal(samples);
  for (auto& sample : signal)
    sample = ToSample(noise(random));
  return signal;
}

std::vector<uint8_t> SweepSignal(size_t samples) {
  std::vector<uint8_t> signal(samples);
  double phase = 0;
  for (size_t i = 0; i < samples; ++i) {
    double frequency =
        50.0 * std::pow(7000.0 / 50.0, static_cast<double>(i) / static_cast<double>(samples));
    // Adding up the phase keeps the wave continuous while the frequency moves; halfway through the
    // sweep it is about 592 Hz.
    phase += kTwoPi * frequency / kRate;
    signal[i] = ToSample(115.0 * std::sin(phase));
  }
  return signal;
}

std::vector<uint8_t> SpeechLikeSignal(size_t samples) {
  std::mt19937 random(7);
  std::normal_distribution<double> hiss(0.0, 1.0);
  Resonator f1(700, 90), f2(1200, 110), f3(2600, 160);
  std::vector<uint8_t> signal(samples);
  double phase = 0;
  const size_t syllable = 3200;  // 0.2 s: 0.15 s voiced, 0.05 s hiss or pause
  for (size_t i = 0; i < samples; ++i) {
    size_t at = i % syllable;
    double t = static_cast<double>(i) / kRate;
    double pitch = 110.0 + 40.0 * std::sin(kTwoPi * 1.3 * t);
    // This phase counts cycles, not radians. The pitch moves between 70 and 150 Hz, so pulses come
    // about 107 to 229 samples apart.
    phase += pitch / kRate;
    double pulse = 0;
    if (phase >= 1.0) {
      // Subtracting 1 instead of clearing keeps the fraction, so the rounding to whole samples
      // does not add up.
      phase -= 1.0;
      pulse = 1.0;
    }
    double value = 0;
    // The envelope rises from 0 and falls back towards 0, which avoids clicks at the edges. The
    // resonators run in this branch alone and keep their state through the gap.
    if (at < 2400) {
      double envelope = std::sin(std::numbers::pi * static_cast<double>(at) / 2400.0);
      double voiced =
          f1.Run(pulse * 900) * 1.0 + f2.Run(pulse * 900) * 0.6 + f3.Run(pulse * 900) * 0.3;
      value = envelope * voiced;
    } else if ((i / syllable) % 2 == 0) {
      value = 12.0 * hiss(random);
    }
    signal[i] = ToSample(value);
  }
  return signal;
}

std::vector<uint8_t> MusicLikeSignal(size_t samples) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const double chords[4][3] = {
      {261.6, 329.6, 392.0}, {220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {196.0, 246.9, 293.7}};
  const size_t beat = 4000;  // 0.25 s
  std::vector<uint8_t> signal(samples);
  for (size_t i = 0; i < samples; ++i) {
    double t = static_cast<double>(i) / kRate;
    // A chord lasts four beats, 16000 samples or one second, and the four chords repeat.
    size_t bar = (i / (4 * beat)) % 4;
    double since_beat = static_cast<double>(i % beat) / kRate;
    double pluck = std::exp(-6.0 * since_beat);
    double vibrato = 1.0 + 0.004 * std::sin(kTwoPi * 5.0 * t);
    double value = 0;
    for (double frequency : chords[bar]) {
      for (int harmonic = 1; harmonic <= 4; ++harmonic)
        value += pluck * 9.0 / harmonic * std::sin(kTwoPi * frequency * vibrato * harmonic * t);
    }
    value += 20.0 * std::sin(kTwoPi * chords[bar][0] / 2.0 * t);
    // The hit has faded to under 1 % of its start after 400 samples, so cutting it off there
    // leaves no audible step.
    if (i % beat < 400)
      value += 30.0 * std::exp(-static_cast<double>(i % beat) / 80.0) * noise(random);
    signal[i] = ToSample(value);
  }
  return signal;
}

}  // namespace qv7::test
