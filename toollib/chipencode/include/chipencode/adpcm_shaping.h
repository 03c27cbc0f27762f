// The ADPCM search with the noise shaped for the ear: the search's error measure is the
// squared error after a perceptual weighting filter W(z) = A(z/g1) / A(z/g2), where A is the
// source's short-time LPC polynomial (10 ms hops, a window reaching half a hop ahead). The
// noise left then follows the signal's formants, where the signal masks it, instead of lying
// flat under the quiet parts of the spectrum. Same codes, same data size, same chip decoder.
//
// Plain computation over a whole voice, no globals: callable by any tool.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace chipencode {

// Changes whenever the search's codes for the same voice do: measures of its output kept by
// other tools are stale then.
inline constexpr int kSearchRevision = 2;

inline constexpr int kShapingOrder = 8;
// The bandwidth factors g1 and g2 of the weighting: noise follows the formants, broadened.
inline constexpr float kZeroGamma = 0.9f;
inline constexpr float kPoleGamma = 0.6f;

// True for the voice rates where the shaping measurably helps listeners; elsewhere the search
// keeps its plain squared error.
bool ShapingHelpsAt(int32_t rate_hz);

// The weighting filter of every hop of a voice.
class SpectralWeighting {
 public:
  using Coefficients = std::array<float, kShapingOrder + 1>;  // [0] = 1

  // Analyses `samples` (8-bit unsigned) played at `rate_hz` (clamped to a usable range).
  SpectralWeighting(std::span<const uint8_t> samples, int32_t rate_hz,
                    float zero_gamma = kZeroGamma, float pole_gamma = kPoleGamma);
  // The same filter 1 - c z^-1 for every sample.
  static SpectralWeighting Fixed(float c);
  // 1 / W(z): the noise transfer that an error-feedback quantiser needs for the same shape.
  SpectralWeighting Inverse() const;

  const Coefficients& Zeros(size_t sample) const { return zeros_[Hop(sample)]; }
  const Coefficients& Poles(size_t sample) const { return poles_[Hop(sample)]; }

 private:
  SpectralWeighting() = default;
  size_t Hop(size_t sample) const { return std::min(sample / hop_, zeros_.size() - 1); }

  size_t hop_ = 1;
  std::vector<Coefficients> zeros_, poles_;
};

// The weighting filter's memory: its last inputs and outputs.
struct WeightingHistory {
  std::array<float, kShapingOrder> in{}, out{};
  // The filter's output for input 0: what the past adds to the next output.
  float Past(const SpectralWeighting::Coefficients& zeros,
             const SpectralWeighting::Coefficients& poles) const;
  void Push(float input, float output);
};

// Sum of the weighted squared errors of the chip's decoding of `codes` against `samples`.
double WeightedSquaredError(std::span<const uint8_t> samples, std::span<const uint8_t> codes,
                            const SpectralWeighting& weighting);

// The search's codes under the weighted error, keeping `states` decoder states per sample
// (clamped as AdpcmSearchEncoder clamps them).
std::vector<uint8_t> ShapedSearchCodes(std::span<const uint8_t> samples, int states,
                                       const SpectralWeighting& weighting);

}  // namespace chipencode
