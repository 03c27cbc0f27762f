// Requantisation of float samples (full scale 1.0) to 8-bit unsigned (128 is silence), with
// triangular (TPDF) dither of one step peak from a generator with a fixed seed, so the same
// samples always give the same bytes, or by plain rounding. A sample that lies exactly on a
// level (digital silence, an 8-bit source at its own rate) is taken as it is, undithered.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace audioconv {

class Quantiser {
 public:
  Quantiser(bool dither, double gain) : dither_(dither), gain_(gain) {}

  // Appends one byte per sample to `bytes`.
  void Quantise(std::span<const float> samples, std::vector<std::uint8_t>& bytes);

  std::int64_t Clipped() const { return clipped_; }

 private:
  double Uniform();  // in [0, 1)

  bool dither_;
  double gain_;
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;  // the fixed seed
  std::int64_t clipped_ = 0;
};

}  // namespace audioconv
