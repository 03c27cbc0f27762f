#include "chipdecode/chip_rates.h"

#include <algorithm>
#include <cstdlib>

namespace chipdecode {
namespace {

constexpr std::int64_t kClockPerSample = kChipClockHz / 8;

}  // namespace

std::int64_t RateQuotient(std::int64_t rck_hz, std::int64_t rate_hz) {
  if (rate_hz == 0)
    return 0;
  return rck_hz / 8 / rate_hz;
}

RateRange PlayableRates() {
  // The quotient falls as the rate rises: below kMaxRateDivider + 1 from just above
  // kClockPerSample / (kMaxRateDivider + 1), at least kMinRateDivider up to kClockPerSample.
  return {kClockPerSample / (kMaxRateDivider + 1) + 1, kClockPerSample / kMinRateDivider};
}

bool ChipPlaysRate(std::int64_t rate_hz) {
  return DividerFits(RateQuotient(kChipClockHz, rate_hz));
}

double PlaybackRateHz(std::uint8_t rate_divider) {
  if (rate_divider == 0)
    return 0.0;
  return static_cast<double>(kClockPerSample) / rate_divider;
}

std::vector<int> ExactChipRates(int low_hz, int high_hz) {
  std::vector<int> rates;
  for (std::int64_t divider = kMaxRateDivider; divider >= kMinRateDivider; --divider) {
    if (kClockPerSample % divider != 0)
      continue;
    const std::int64_t rate = kClockPerSample / divider;
    if (RateQuotient(kChipClockHz, rate) == divider && rate >= low_hz && rate <= high_hz)
      rates.push_back(static_cast<int>(rate));
  }
  return rates;
}

std::optional<int> NearestExactChipRate(std::int64_t rate_hz, int low_hz, int high_hz) {
  std::optional<int> nearest;
  for (const int rate : ExactChipRates(low_hz, high_hz))
    if (!nearest || std::llabs(rate - rate_hz) < std::llabs(*nearest - rate_hz))
      nearest = rate;
  return nearest;
}

std::optional<int> StepExactChipRate(int rate_hz, int steps, int low_hz, int high_hz) {
  const std::vector<int> rates = ExactChipRates(low_hz, high_hz);
  if (steps > 0) {
    const auto above = std::upper_bound(rates.begin(), rates.end(), rate_hz);
    if (rates.end() - above < steps)
      return std::nullopt;
    return *(above + (steps - 1));
  }
  if (steps < 0) {
    const auto below = std::lower_bound(rates.begin(), rates.end(), rate_hz);
    if (below - rates.begin() < -steps)
      return std::nullopt;
    return *(below + steps);
  }
  return std::nullopt;
}

}  // namespace chipdecode
