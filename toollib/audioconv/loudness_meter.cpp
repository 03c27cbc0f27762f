/*
 * Measures loudness through one libebur128 state that Start creates, Add feeds and
 * IntegratedLoudness reads, so Start must have succeeded first.
 */
#include "loudness_meter.h"

#include <cmath>

namespace audioconv {

LoudnessMeter::~LoudnessMeter() {
  if (state_ != nullptr)
    ebur128_destroy(&state_);
}

bool LoudnessMeter::Start(unsigned long rate_hz) {
  // Starting again discards the earlier measurement.
  if (state_ != nullptr)
    ebur128_destroy(&state_);
  state_ = ebur128_init(1, rate_hz, EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM);
  return state_ != nullptr;
}

bool LoudnessMeter::Add(std::span<const float> samples) {
  return samples.empty() ||
         ebur128_add_frames_float(state_, samples.data(), samples.size()) == EBUR128_SUCCESS;
}

std::optional<double> LoudnessMeter::IntegratedLoudness() const {
  double loudness = 0.0;
  // libebur128 reports negative infinity when no block passes the gate, which becomes no value
  // here.
  if (ebur128_loudness_global(state_, &loudness) != EBUR128_SUCCESS || !std::isfinite(loudness))
    return std::nullopt;
  return loudness;
}

}  // namespace audioconv
