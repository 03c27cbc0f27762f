// The rates the chip plays: where the divider byte stops fitting (the wrap a 3000 Hz voice
// suffered), and the exact rates the fit and the conversions offer.
#include "chipdecode/chip_rates.h"

#include <gtest/gtest.h>

#include <vector>

namespace chipdecode {
namespace {

struct RateCase {
  std::int64_t rate_hz;
  std::int64_t quotient;
  bool plays;
};

TEST(ChipRates, DividerFitsOnlyFromOneTo255) {
  const std::vector<RateCase> cases{{3000, 333, false},  {3906, 256, false},  {3907, 255, true},
                                    {4000, 250, true},   {8000, 125, true},   {44100, 22, true},
                                    {1000000, 1, true},  {1000001, 0, false}, {0, 0, false},
                                    {-8000, -125, false}};
  for (const RateCase& row : cases) {
    EXPECT_EQ(RateQuotient(kChipClockHz, row.rate_hz), row.quotient) << row.rate_hz;
    EXPECT_EQ(ChipPlaysRate(row.rate_hz), row.plays) << row.rate_hz;
  }
  EXPECT_EQ(PlayableRates().low_hz, 3907);
  EXPECT_EQ(PlayableRates().high_hz, 1000000);
}

TEST(ChipRates, ExactRatesAreThoseWhoseDividerGivesThemBack) {
  EXPECT_EQ(ExactChipRates(4000, 32000),
            (std::vector<int>{4000, 5000, 6250, 8000, 10000, 12500, 15625, 20000, 25000, 31250}));
  EXPECT_EQ(ExactChipRates(1, 4999), (std::vector<int>{4000}));
  EXPECT_TRUE(ExactChipRates(4001, 4999).empty());
  for (const int rate : ExactChipRates(1, 2000000)) {
    EXPECT_TRUE(ChipPlaysRate(rate)) << rate;
    const auto divider = static_cast<std::uint8_t>(RateQuotient(kChipClockHz, rate));
    EXPECT_EQ(PlaybackRateHz(divider), rate);
  }
}

TEST(ChipRates, NearestExactRateWithinTheConverterRange) {
  EXPECT_EQ(NearestExactChipRate(3000, 4000, 32000), 4000);
  EXPECT_EQ(NearestExactChipRate(1, 4000, 32000), 4000);
  EXPECT_EQ(NearestExactChipRate(2000000, 4000, 32000), 31250);
  EXPECT_EQ(NearestExactChipRate(7000, 4000, 32000), 6250);
  EXPECT_EQ(NearestExactChipRate(4500, 4000, 32000), 4000);  // the lower of two as near
  EXPECT_EQ(NearestExactChipRate(3000, 4001, 4999), std::nullopt);
}

// The conversion dialog's arrows: from an exact rate to its neighbour, from any other rate to the
// exact one on that side, never past the converter's range.
TEST(ChipRates, StepsGoFromRateToExactRate) {
  struct StepCase {
    int rate_hz;
    int steps;
    std::optional<int> reached;
  };
  const std::vector<StepCase> cases{
      {8000, 1, 10000},         {8000, -1, 6250},         {7000, 1, 8000},
      {7000, -1, 6250},         {8000, 3, 15625},         {8000, -3, 4000},
      {8000, -4, std::nullopt}, {31250, 1, std::nullopt}, {32000, -1, 31250},
      {4000, -1, std::nullopt}, {8000, 0, std::nullopt},
  };
  for (const StepCase& row : cases)
    EXPECT_EQ(StepExactChipRate(row.rate_hz, row.steps, 4000, 32000), row.reached)
        << row.rate_hz << " by " << row.steps;
}

}  // namespace
}  // namespace chipdecode
