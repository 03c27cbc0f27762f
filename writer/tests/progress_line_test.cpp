/*
 * Pins the exact text of FormatProgressLine: zero-padded addresses, the status text, and two
 * spinner characters that depend on the call number.
 */
#include <gtest/gtest.h>

#include "transfer/pipelined_transfer.h"

namespace writer {
namespace {

TEST(ProgressLine, ShowsAddressesInSixHexDigitsAndTheStatusText) {
  EXPECT_EQ(FormatProgressLine(0, 0x400, 0xFFFF, kProgressRunning),
            "\r[||] Address Counter = 000400 -> 00FFFF(hex) < In Progress >.");
  EXPECT_EQ(FormatProgressLine(0, 0xFFFF, 0xFFFF, kProgressComplete),
            "\r[||] Address Counter = 00FFFF -> 00FFFF(hex) < Complete OK >.");
  EXPECT_EQ(FormatProgressLine(0, 0x10, 0x10, kProgressError),
            "\r[||] Address Counter = 000010 -> 000010(hex) <  End Error  >.");
}

// Catches spinners that turn the same way or start at the same step.
TEST(ProgressLine, SpinnersTurnInOppositeDirections) {
  std::string forward, backward;
  // Nine calls make two full turns of four steps plus one, so the wrap from step 3 to step 0 shows
  // twice; the spinners follow "\r[" at indexes 2 and 3.
  for (uint32_t call = 0; call < 9; ++call) {
    const std::string line = FormatProgressLine(call, 0, 0, kProgressRunning);
    forward += line[2];
    backward += line[3];
  }
  EXPECT_EQ(forward, "|/-\\|/-\\|");
  EXPECT_EQ(backward, "|\\-/|\\-/|");
}

}  // namespace
}  // namespace writer
