// The outline of a voice for a small waveform picture: the lowest and highest 8-bit sample of
// each pixel column.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace workbench {

struct EnvelopeColumn {
  std::uint8_t low = 128;
  std::uint8_t high = 128;
};

// Splits `samples` into `columns` slices of (nearly) equal length, in order, and gives each
// slice's lowest and highest sample. With fewer samples than columns a sample spans several
// columns. Empty for no samples or no columns.
std::vector<EnvelopeColumn> SampleEnvelope(std::span<const std::uint8_t> samples, int columns);

}  // namespace workbench
