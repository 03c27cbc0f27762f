// The rates the chip plays. A group entry's one-byte rate divider d makes the chip play
// Rck / 8 / d samples a second (no rate for d = 0). The voice script compiler writes
// d = (Rck / 8) / R for a script's rate R, both divisions truncating toward zero, and the byte
// keeps the low 8 bits: a quotient outside 1 to 255 silently plays another rate (3000 Hz gives
// 333, kept as 77: 12,987 Hz). The compiler's warning, the workbench's check before a compile,
// the fit and the conversions it offers all take these limits from here.
//
// Plain C++, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace chipdecode {

// Rck as the workbench's voice scripts set it.
inline constexpr std::uint32_t kChipClockHz = 8000000;
inline constexpr std::int64_t kMinRateDivider = 1;
inline constexpr std::int64_t kMaxRateDivider = 255;

// (Rck / 8) / R, both divisions truncating toward zero, before the byte keeps its low 8 bits;
// 0 for R = 0.
std::int64_t RateQuotient(std::int64_t rck_hz, std::int64_t rate_hz);

// Whether a quotient fits the divider byte as the chip reads it (1 to 255).
constexpr bool DividerFits(std::int64_t quotient) {
  return quotient >= kMinRateDivider && quotient <= kMaxRateDivider;
}

struct RateRange {
  std::int64_t low_hz = 0;
  std::int64_t high_hz = 0;
};

// The script rates whose divider fits for Rck = kChipClockHz: 3907 to 1,000,000 Hz.
RateRange PlayableRates();
bool ChipPlaysRate(std::int64_t rate_hz);

// Rck / 8 / divider in Hz (Rck = kChipClockHz); 0 for divider 0 (no rate).
double PlaybackRateHz(std::uint8_t rate_divider);

// The rates from `low_hz` to `high_hz` that the chip plays exactly, rising: Rck / 8 / d is a
// whole number whose quotient gives d back.
std::vector<int> ExactChipRates(int low_hz, int high_hz);

// The exact chip rate from `low_hz` to `high_hz` nearest to `rate_hz` (the lower of two as
// near); nullopt when that range holds none.
std::optional<int> NearestExactChipRate(std::int64_t rate_hz, int low_hz, int high_hz);

// The exact chip rate from `low_hz` to `high_hz` that `steps` places up (or, negative, down)
// from `rate_hz` lies at, counting an exact rate beyond `rate_hz` as one place; nullopt when the
// range ends first or `steps` is 0.
std::optional<int> StepExactChipRate(int rate_hz, int steps, int low_hz, int high_hz);

}  // namespace chipdecode
