// A sound file's signal before it becomes a voice, for measuring what a conversion and the chip
// lose: the mono mix exactly as the conversion reads it, at the file's own rate, with the
// conversion's trim applied; and one-shot resampling of a whole signal at very high quality.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audioconv/audio_conversion.h"

namespace audioconv {

struct SourceSignal {
  Failure failure = Failure::kNone;
  std::string message;  // one line naming the file, on failure
  SourceInfo info;
  std::vector<float> samples;  // full scale 1.0, at info.rate_hz; empty on failure
  bool Ok() const { return failure == Failure::kNone; }
};

// Longest signal read whole: longer files are refused rather than held in memory.
inline constexpr std::int64_t kMaxSignalFrames = std::int64_t{1} << 26;

// The frames a conversion with trim level `trim_db` (unset: none) would resample, mixed to mono
// as the conversion mixes them. Fails as the conversion would on the file or the trim.
SourceSignal ReadSourceSignal(const std::string& path, std::optional<double> trim_db);

// Resamples the whole `input` from `input_rate` to `output_rate` (libsoxr, very high quality,
// linear phase) into round(size * output_rate / input_rate) samples, time-aligned with the
// input (the filter's delay removed). False with the reason in `error`.
bool ResampleSignal(std::span<const float> input, double input_rate, double output_rate,
                    std::vector<float>& output, std::string& error);

}  // namespace audioconv
