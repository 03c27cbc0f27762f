// The one place that talks to libebur128: the integrated loudness (EBU R 128 / ITU-R BS.1770)
// of a mono signal fed in blocks. Its block energies are kept in a histogram, so memory does
// not grow with the signal's length.
#pragma once

#include <ebur128.h>

#include <optional>
#include <span>

namespace audioconv {

class LoudnessMeter {
 public:
  LoudnessMeter() = default;
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  bool Start(unsigned long rate_hz);
  bool Add(std::span<const float> samples);
  // In LUFS; none when the signal is shorter than one 0.4 s gating block or entirely below
  // the absolute gate (-70 LUFS).
  std::optional<double> IntegratedLoudness() const;

 private:
  ebur128_state* state_ = nullptr;
};

}  // namespace audioconv
