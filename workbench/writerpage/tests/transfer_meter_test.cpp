#include "writerpage/transfer_meter.h"

#include <gtest/gtest.h>

namespace workbench {
namespace {

using Clock = TransferMeter::Clock;
using std::chrono::milliseconds;

// Catches a bar that rounds up to full before the end, a time left from a rate that counts
// bytes done before the first count (connection time), and a guess before any rate is known.
TEST(TransferMeter, CountsMapToPercentTextAndTimeLeft) {
  const Clock::time_point start{};
  TransferMeter meter;
  const struct {
    int at_ms;
    uint64_t done;
    int percent;
    const char* text;
  } rows[] = {
      {0, 0, 0, "0 of 131,072 bytes, 0%"},
      {250, 4096, 3, "4,096 of 131,072 bytes, 3%"},  // too soon for a rate
      {1000, 13107, 9, "13,107 of 131,072 bytes, 9%, about 10 s left"},
      {10000, 131071, 99, "131,071 of 131,072 bytes, 99%, about 1 s left"},
      {11000, 131072, 100, "131,072 of 131,072 bytes, 100%"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const TransferDisplay display = meter.Update(row.done, 131072, start + milliseconds(row.at_ms));
    EXPECT_EQ(display.percent, row.percent);
    EXPECT_EQ(display.text, row.text);
  }
}

// The rate runs from the first count on: a run whose first count already stood at half the total
// (a late reader) still estimates from what it saw move.
TEST(TransferMeter, RateStartsAtTheFirstCountSeen) {
  const Clock::time_point start{};
  TransferMeter meter;
  meter.Update(50000, 100000, start);
  const TransferDisplay display = meter.Update(60000, 100000, start + milliseconds(1000));
  EXPECT_EQ(display.text, "60,000 of 100,000 bytes, 60%, about 4 s left");
}

TEST(TransferMeter, WordsForNumbersAndDurations) {
  EXPECT_EQ(GroupedDigits(0), "0");
  EXPECT_EQ(GroupedDigits(999), "999");
  EXPECT_EQ(GroupedDigits(1000), "1,000");
  EXPECT_EQ(GroupedDigits(16777216), "16,777,216");
  EXPECT_EQ(DurationWords(59), "59 s");
  EXPECT_EQ(DurationWords(125), "2 min 5 s");
}

}  // namespace
}  // namespace workbench
