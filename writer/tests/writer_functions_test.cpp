/*
 * Pins down the lookup of a function by its command-line name and the properties that steer its
 * run. A changed table row or a looser name match shows up here without a writer box.
 */
#include "tool/writer_functions.h"

#include <gtest/gtest.h>

#include "transfer/pipelined_transfer.h"

namespace writer {
namespace {

TEST(FindFunction, MatchesWholeNamesIgnoringCase) {
  // An assertion rather than an expectation, because the next line dereferences the same lookup
  // and must not run on a null pointer.
  ASSERT_NE(FindFunction("blank"), nullptr);
  EXPECT_EQ(FindFunction("blank")->kind, FunctionKind::kBlank);
  EXPECT_EQ(FindFunction("PROGRAM")->kind, FunctionKind::kProgram);
  EXPECT_EQ(FindFunction("Blan"), nullptr);
  EXPECT_EQ(FindFunction("Blanks"), nullptr);
  EXPECT_EQ(FindFunction(""), nullptr);
}

// Catches a verify that refuses slave chips or a check that accepts them.
TEST(FindFunction, CompareFlagsFollowTheFunction) {
  EXPECT_EQ(FindFunction("Blank")->compare_flags, unsigned{kSkipTestArea});
  EXPECT_EQ(FindFunction("Empty")->compare_flags, 0u);
  EXPECT_EQ(FindFunction("Verify")->compare_flags, unsigned{kSkipTestArea | kAcceptSlaveMarker});
  EXPECT_EQ(FindFunction("Slave")->compare_flags, unsigned{kSkipTestArea | kAcceptSlaveMarker});
  EXPECT_EQ(FindFunction("Check")->compare_flags, 0u);
  EXPECT_EQ(FindFunction("Program")->phase_name, "Write-Check");
  EXPECT_FALSE(FindFunction("Test")->needs_image);
  EXPECT_TRUE(FindFunction("Check")->needs_image);
}

}  // namespace
}  // namespace writer
