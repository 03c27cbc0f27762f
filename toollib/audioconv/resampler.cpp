#include "resampler.h"

#include <cmath>

namespace audioconv {
namespace {

// Room for what one call can give beyond the block's own share (the filter's delay line).
constexpr size_t kOutputSlack = 1024;

}  // namespace

Resampler::~Resampler() {
  if (soxr_ != nullptr)
    soxr_delete(soxr_);
}

bool Resampler::Start(double input_rate, double output_rate, std::string& error,
                      bool very_high_quality) {
  if (soxr_ != nullptr)
    soxr_delete(soxr_);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(very_high_quality ? SOXR_VHQ : SOXR_HQ, 0);
  // One thread: the output must not depend on how work is split.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t failure = nullptr;
  soxr_ = soxr_create(input_rate, output_rate, 1, &failure, &io, &quality, &runtime);
  if (soxr_ == nullptr || failure != nullptr) {
    error = std::string("the resampler could not be set up: ") + (failure ? failure : "unknown");
    return false;
  }
  ratio_ = output_rate / input_rate;
  return true;
}

bool Resampler::Process(std::span<const float> input, std::vector<float>& output,
                        std::string& error) {
  output.clear();
  size_t offset = 0;
  chunk_.resize(static_cast<size_t>(std::ceil(input.size() * ratio_)) + kOutputSlack);
  // libsoxr may take less than the whole block when its output room runs out: call again.
  while (offset < input.size()) {
    size_t taken = 0;
    size_t given = 0;
    soxr_error_t failure = soxr_process(soxr_, input.data() + offset, input.size() - offset, &taken,
                                        chunk_.data(), chunk_.size(), &given);
    if (failure != nullptr) {
      error = std::string("resampling failed: ") + failure;
      return false;
    }
    output.insert(output.end(), chunk_.begin(), chunk_.begin() + static_cast<long>(given));
    offset += taken;
    if (taken == 0 && given == 0) {
      error = "resampling failed: the resampler took no input";
      return false;
    }
  }
  return true;
}

bool Resampler::Flush(std::vector<float>& output, std::string& error) {
  output.clear();
  std::vector<float> chunk(4096);
  for (;;) {
    size_t given = 0;
    soxr_error_t failure =
        soxr_process(soxr_, nullptr, 0, nullptr, chunk.data(), chunk.size(), &given);
    if (failure != nullptr) {
      error = std::string("resampling failed: ") + failure;
      return false;
    }
    if (given == 0)
      return true;
    output.insert(output.end(), chunk.begin(), chunk.begin() + static_cast<long>(given));
  }
}

}  // namespace audioconv
