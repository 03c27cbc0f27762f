/*
 * Turns a signal into levels in dB, per overlapping frame and per band, with band centres spaced
 * evenly on the ERB-rate scale. The constructor builds the window, the FFT tables and each band's
 * bin weights once. Analyse then windows each frame, runs Transform on it in place and sums the
 * weighted bin powers. The frame length must be a power of two, since both the bit reversal and
 * the butterflies rely on it.
 */
#include "auditory_spectrogram.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quality {
namespace {

// Glasberg and Moore's equivalent rectangular bandwidth and its rate scale.
double ErbHz(double hz) { return 24.7 * (4.37 * hz / 1000.0 + 1.0); }
// 1000 Hz gives 21.4 * log10(5.37), about 15.6.
double ErbRate(double hz) { return 21.4 * std::log10(1.0 + 0.00437 * hz); }
// Exact inverse of ErbRate, so evenly spaced rates can be turned back into centre frequencies.
double HzOfErbRate(double rate) { return (std::pow(10.0, rate / 21.4) - 1.0) / 0.00437; }

// Below this a band's weight is left out: -60 dB of the filter's peak.
constexpr double kSmallestWeight = 1e-6;
// Energy added before the logarithm, so digital silence has a finite level (-100 dB).
constexpr float kSilenceEnergy = 1e-10f;

}  // namespace

AuditoryAnalyser::AuditoryAnalyser(double rate_hz, std::size_t frame_length, std::size_t bands,
                                   double low_hz, double high_hz)
    : frame_length_(frame_length), window_(frame_length), twiddles_(frame_length / 2),
      bit_reversed_(frame_length) {
  // The window divides by the length, not the length minus one: for 8 samples it is 0 at index 0
  // and peaks at 1 at index 4.
  const double pi = std::numbers::pi;
  for (std::size_t i = 0; i < frame_length; ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) /
                                                         static_cast<double>(frame_length)));
  // Half a turn is enough, because a butterfly gets the other half by subtracting.
  for (std::size_t i = 0; i < frame_length / 2; ++i)
    twiddles_[i] = std::polar(1.0f, static_cast<float>(-2.0 * pi * static_cast<double>(i) /
                                                       static_cast<double>(frame_length)));
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < frame_length)
    ++bits;
  // With 8 samples there are 3 bits, so index 1 (001) maps to 4 (100) and 3 (011) to 6 (110).
  for (std::size_t i = 0; i < frame_length; ++i) {
    std::size_t reversed = 0;
    for (std::size_t b = 0; b < bits; ++b)
      reversed |= ((i >> b) & 1u) << (bits - 1 - b);
    bit_reversed_[i] = reversed;
  }

  const std::size_t bins = frame_length / 2 + 1;
  const double bin_hz = rate_hz / static_cast<double>(frame_length);
  const double low_rate = ErbRate(low_hz);
  // Centres stop at half the sample rate, the last bin's frequency.
  const double high_rate = ErbRate(std::min(high_hz, rate_hz / 2.0));
  bands_.resize(bands);
  for (std::size_t b = 0; b < bands; ++b) {
    // Runs from 0 to 1 over the bands; a single band sits at low_hz and avoids a division by zero.
    const double step = bands > 1 ? static_cast<double>(b) / static_cast<double>(bands - 1) : 0.0;
    const double centre = HzOfErbRate(low_rate + step * (high_rate - low_rate));
    const double width = 1.019 * ErbHz(centre);
    std::vector<float> weights(bins);
    for (std::size_t k = 0; k < bins; ++k) {
      const double x = (static_cast<double>(k) * bin_hz - centre) / width;
      // A fourth-order gammatone's power response.
      weights[k] = static_cast<float>(std::pow(1.0 + x * x, -4.0));
    }
    // The weight falls below the limit about 5.5 widths from the centre, some 750 Hz either side
    // at 1000 Hz. Weights only fall away from the peak, so trimming both ends is enough.
    std::size_t first = 0;
    while (first < bins && weights[first] < kSmallestWeight)
      ++first;
    std::size_t last = bins;
    while (last > first + 1 && weights[last - 1] < kSmallestWeight)
      --last;
    bands_[b].first_bin = first;
    bands_[b].weights.assign(weights.begin() + static_cast<std::ptrdiff_t>(first),
                             weights.begin() + static_cast<std::ptrdiff_t>(last));
  }
}

void AuditoryAnalyser::Transform(std::vector<std::complex<float>>& data) const {
  for (std::size_t i = 0; i < frame_length_; ++i) {
    // Each pair is swapped once; swapping again from the other index would undo it.
    if (i < bit_reversed_[i])
      std::swap(data[i], data[bit_reversed_[i]]);
  }
  for (std::size_t size = 2; size <= frame_length_; size *= 2) {
    const std::size_t half = size / 2;
    // The twiddles are those of the full length, so shorter stages step through them: with 8
    // samples, size 4 uses every second one.
    const std::size_t stride = frame_length_ / size;
    for (std::size_t start = 0; start < frame_length_; start += size) {
      for (std::size_t k = 0; k < half; ++k) {
        const std::complex<float> odd = twiddles_[k * stride] * data[start + k + half];
        // The difference is stored first because the next line overwrites data[start + k], which
        // it needs.
        data[start + k + half] = data[start + k] - odd;
        data[start + k] += odd;
      }
    }
  }
}

Spectrogram AuditoryAnalyser::Analyse(std::span<const float> signal) const {
  Spectrogram result;
  result.bands = bands_.size();
  const std::size_t hop = Hop();
  // Rounds up so the tail is covered: 1000 samples with length 512 and a hop of 256 give 1 + 743 /
  // 256 = 3 frames. An empty signal still gives one frame, and the test keeps the unsigned
  // subtraction from wrapping.
  result.frames =
      signal.size() <= frame_length_ ? 1 : 1 + (signal.size() - frame_length_ + hop - 1) / hop;
  result.db.resize(result.frames * result.bands);
  std::vector<std::complex<float>> data(frame_length_);
  std::vector<float> power(frame_length_ / 2 + 1);
  for (std::size_t frame = 0; frame < result.frames; ++frame) {
    const std::size_t start = frame * hop;
    for (std::size_t i = 0; i < frame_length_; ++i) {
      // Samples past the end count as silence, which pads the last frame.
      const float sample = start + i < signal.size() ? signal[start + i] : 0.0f;
      data[i] = {sample * window_[i], 0.0f};
    }
    Transform(data);
    for (std::size_t k = 0; k < power.size(); ++k)
      power[k] = std::norm(data[k]);
    for (std::size_t b = 0; b < bands_.size(); ++b) {
      const BandWeights& band = bands_[b];
      float energy = 0.0f;
      for (std::size_t k = 0; k < band.weights.size(); ++k)
        energy += band.weights[k] * power[band.first_bin + k];
      // Levels are stored frame by frame with the bands side by side; the energy is not scaled by
      // frame length or by the sum of weights.
      result.db[frame * result.bands + b] = 10.0f * std::log10(energy + kSilenceEnergy);
    }
  }
  return result;
}

}  // namespace quality
