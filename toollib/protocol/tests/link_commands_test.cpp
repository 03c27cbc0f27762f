// Link test, version query and the switches between application and boot code.
#include <gtest/gtest.h>

#include "box_fixture.h"

namespace {

using LinkCommandsTest = BoxFixture;

// ASSERT rather than EXPECT on the set-up, because the link test has nothing to talk to unless the
// box was started and opened.
TEST_F(LinkCommandsTest, LinkTestPassesWithAnHonestBox) {
  ASSERT_TRUE(StartAndOpen({}));
  link_.DrainInput();
  EXPECT_TRUE(box::LinkTest(link_));
}

// Catches a link test that does not compare byte 4, or stops early.
TEST_F(LinkCommandsTest, LinkTestFailsWhenTheEchoIsWrong) {
  ASSERT_TRUE(StartAndOpen({"--fault-bad-echo"}));
  EXPECT_FALSE(box::LinkTest(link_));
  // All exchanges ran and the streams are still paired: the next test passes on a good box.
}

TEST_F(LinkCommandsTest, LinkTestFailsWhenRepliesNeverCome) {
  ASSERT_TRUE(StartAndOpen({"--fault-no-reply", "0x02@6"}));
  EXPECT_FALSE(box::LinkTest(link_));
}

// One box set-up, given as its start arguments, with the version that a query must then report.
struct VersionCase {
  const char* name;
  std::vector<std::string> box_arguments;
  int major;
  int minor;
};

// Adds a VersionCase to the shared fixture; gtest builds a new fixture object for each case, so no
// case inherits another's link.
class VersionTest : public BoxFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, ReportsTheSecondAnswerOr255) {
  ASSERT_TRUE(StartAndOpen(GetParam().box_arguments));
  box::FirmwareVersion version = box::GetVersion(link_);
  EXPECT_EQ(version.major, GetParam().major);
  EXPECT_EQ(version.minor, GetParam().minor);
}

// The version argument is read as hex pairs: "02.00" must arrive as 0x02 and 0x00. The last row
// expects 255 in both fields, the result when the second answer is missing.
INSTANTIATE_TEST_SUITE_P(
    Boxes, VersionTest,
    ::testing::Values(VersionCase{"Default", {}, 0x01, 0x10},
                      VersionCase{"Given", {"--app-version", "02.00"}, 0x02, 0x00},
                      VersionCase{"BootCode", {"--start", "boot"}, 0x81, 0x00},
                      VersionCase{"AnswersOnlyOnce", {"--fault-no-reply", "0x80@2"}, 255, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkCommandsTest, EnterBootAndRunApplicationSwitchTheCodeAcrossAReconnection) {
  ASSERT_TRUE(StartAndOpen({"--boot-version", "81.02"}));
  box::EnterBoot(link_);
  // The query below needs the new connection, so a failed reconnection ends the test here.
  ASSERT_TRUE(Reconnect());
  box::FirmwareVersion boot = box::GetVersion(link_);
  EXPECT_TRUE(boot.IsBootCode());
  EXPECT_EQ(boot.minor, 0x02);
  box::RunApplication(link_, box::kWriterRunApplicationTimeoutMs);
  ASSERT_TRUE(Reconnect());
  // 0x01 is the default application's major version, which shows that the boot code was left
  // again.
  EXPECT_EQ(box::GetVersion(link_).major, 0x01);
}

TEST_F(LinkCommandsTest, BrokenApplicationCannotBeReopenedAndLeavesTheBootCode) {
  ASSERT_TRUE(StartAndOpen({"--start", "boot", "--fault-broken-app"}));
  box::RunApplication(link_, box::kUpdaterRunApplicationTimeoutMs);
  EXPECT_FALSE(Reconnect());
  // Opening afresh must succeed where reconnecting failed, since the boot code is still there to
  // answer.
  ASSERT_TRUE(Open());
  EXPECT_TRUE(box::GetVersion(link_).IsBootCode());
}

TEST(SetAddressTimeoutTest, GrowsOneMillisecondPer500Addresses) {
  EXPECT_EQ(box::SetAddressTimeoutMs(0), 1000);
  EXPECT_EQ(box::SetAddressTimeoutMs(499), 1000);
  EXPECT_EQ(box::SetAddressTimeoutMs(500), 1001);
  // 0xFFFFF is 1048575; divided by 500 and rounded down, that adds 2097 ms to the base of 1000.
  EXPECT_EQ(box::SetAddressTimeoutMs(0xFFFFF), 1000 + 2097);
}

}  // namespace
