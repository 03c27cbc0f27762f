#include "toolrunner/progress_reader.h"

#include <gtest/gtest.h>

namespace workbench {
namespace {

// Catches a parser that lets a hostile tool push the bar past its end or divide by zero.
TEST(ProgressLineParse, OnlyWholeCountsWithinTheTotalAreTaken) {
  const struct {
    const char* line;
    bool taken;
    uint64_t done, total;
  } rows[] = {
      {"0/65536", true, 0, 65536},
      {"65536/65536", true, 65536, 65536},
      {"18446744073709551615/18446744073709551615", true, UINT64_MAX, UINT64_MAX},
      {"5/4", false, 0, 0},
      {"0/0", false, 0, 0},
      {"-1/4", false, 0, 0},
      {"1/4x", false, 0, 0},
      {" 1/4", false, 0, 0},
      {"1//4", false, 0, 0},
      {"/4", false, 0, 0},
      {"18446744073709551616/1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const auto counts = ParseProgressLine(row.line);
    ASSERT_EQ(counts.has_value(), row.taken);
    if (counts) {
      EXPECT_EQ(counts->done, row.done);
      EXPECT_EQ(counts->total, row.total);
    }
  }
}

// Catches lines split across reads being lost, a partial line taken early, and an endless line
// growing without bound or spilling into the next one.
TEST(ProgressLineParse, LinesSplitAcrossReadsAndOverlongLines) {
  ProgressLines lines;
  EXPECT_FALSE(lines.Feed("10/1").has_value());
  auto counts = lines.Feed("00\n20/100\n3");
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->done, 20u);
  EXPECT_FALSE(lines.Feed(std::string(10 * ProgressLines::kLongestLine, '7')).has_value());
  EXPECT_FALSE(lines.Feed("/100\n").has_value());  // the end of the overlong line
  counts = lines.Feed("40/100\n");
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->done, 40u);
}

// A tool that runs for a shift (voxwriter Auto) tells its notes on past the end's first 32.
TEST(ProgressLineParse, NewNotesAreToldBeyondTheKeptOnes) {
  ProgressLines lines;
  for (size_t i = 0; i < ProgressLines::kMostNotes + 5; ++i)
    lines.Feed("exit " + std::to_string(i) + "\n");
  EXPECT_EQ(lines.Notes().size(), ProgressLines::kMostNotes);
  const std::vector<std::string> told = lines.TakeNewNotes();
  ASSERT_EQ(told.size(), ProgressLines::kMostNotes) << "between two takes the newest are kept";
  EXPECT_EQ(told.back(), "exit 36");
  lines.Feed("1/2\nsocket empty\n");
  EXPECT_EQ(lines.TakeNewNotes(), (std::vector<std::string>{"socket empty"}));
  EXPECT_TRUE(lines.TakeNewNotes().empty());
}

}  // namespace
}  // namespace workbench
