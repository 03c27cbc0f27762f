/*
 * Reduces a voice to one low and high sample per picture column in a single pass over the columns.
 */
#include "core/voice_envelope.h"

#include <algorithm>

namespace workbench {

std::vector<EnvelopeColumn> SampleEnvelope(std::span<const std::uint8_t> samples, int columns) {
  if (samples.empty() || columns <= 0)
    return {};
  const std::uint64_t count = samples.size();
  const auto width = static_cast<std::uint64_t>(columns);
  std::vector<EnvelopeColumn> envelope(static_cast<size_t>(columns));
  for (std::uint64_t column = 0; column < width; ++column) {
    const std::uint64_t begin = column * count / width;
    // The end equals the next column's begin, so no sample is skipped. At least one sample is
    // kept, since minmax_element on an empty range gives nothing to dereference: 2 samples in 5
    // columns give slices 0, 0, 0, 1, 1.
    const std::uint64_t end = std::max(begin + 1, (column + 1) * count / width);
    const auto [low, high] =
        std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(begin),
                            samples.begin() + static_cast<std::ptrdiff_t>(end));
    envelope[column] = {*low, *high};
  }
  return envelope;
}

}  // namespace workbench
