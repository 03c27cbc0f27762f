// The one place that talks to libsoxr: a streaming mono resampler at high quality (SOXR_HQ,
// linear phase). Fed in blocks, it gives the same samples whatever the block sizes, and in all
// round(frames * output rate / input rate) of them once flushed.
#pragma once

#include <soxr.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace audioconv {

class Resampler {
 public:
  Resampler() = default;
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // False with libsoxr's reason in `error`.
  bool Start(double input_rate, double output_rate, std::string& error);

  // Resamples the block; `output` is replaced by the samples that became ready (possibly none).
  bool Process(std::span<const float> input, std::vector<float>& output, std::string& error);
  // Ends the signal; `output` is replaced by the last samples.
  bool Flush(std::vector<float>& output, std::string& error);

 private:
  soxr_t soxr_ = nullptr;
  double ratio_ = 1.0;
  std::vector<float> chunk_;  // libsoxr's output room, kept between calls
};

}  // namespace audioconv
