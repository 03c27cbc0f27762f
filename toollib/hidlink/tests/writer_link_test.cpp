// The writer link against the box emulator: open, buffer negotiation, pipeline probe, reads with
// time-outs and the blocking fallback.
#include "hidlink/writer_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "voxbox/voxbox_process.h"

namespace {

using hidlink::WriterLink;
using voxbox::testing::VoxboxProcess;

constexpr int kTestProbeTimeoutMs = 30;

// Each test gets its own box process and link. The box is declared first, so the link is destroyed
// before it.
class WriterLinkTest : public ::testing::Test {
 protected:
  // False means either that the box did not start or that the open failed. The probe limit of 0
  // leaves the depth to the probe; tests that need another limit open the link themselves.
  bool StartBoxAndOpen(const std::vector<std::string>& box_arguments, bool blocking = false) {
    if (!box_.Start(box_arguments))
      return false;
    return link_.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                hidlink::kWantedInputBuffers, 0, blocking);
  }

  // A NOP whose sequence byte the box gives back with the next reply.
  bool SendMarkedNop(std::uint8_t mark) {
    std::array<std::uint8_t, hidlink::kPayloadSize> request{};
    request[1] = 1;
    // The mark comes back at index 62 from ReadReport, but at 63 from ReadRawReport, which puts
    // the report ID in front.
    request[62] = mark;
    return link_.WriteReport(request.data());
  }

  VoxboxProcess box_;
  WriterLink link_{kTestProbeTimeoutMs};
  // Has room for the zero byte that ReadReport puts after the 64 payload bytes.
  std::uint8_t reply_[hidlink::kReportSize + 1] = {};
};

// The two numbers differ on purpose: the box grants 64 input buffers but keeps only 16 requests in
// order, so a depth copied from the buffer count would fail here.
TEST_F(WriterLinkTest, OpensWithAllBuffersAndProbesTheBoxQueueDepth) {
  ASSERT_TRUE(StartBoxAndOpen({}));
  EXPECT_TRUE(link_.IsOpen());
  EXPECT_FALSE(link_.IsBlocking());
  EXPECT_EQ(link_.InputBufferCount(), 64);
  EXPECT_EQ(link_.PipelineDepth(), 16);
}

// One box set-up and what the open should find. The expected depth is the smallest of the box's
// queue, the granted buffers and the probe limit, where a limit of 0 does not count: queue 64 with
// 16 buffers gives 16, and queue 64 with limit 4 gives 4.
struct ProbeCase {
  const char* name;
  std::vector<std::string> box_arguments;
  int probe_limit;
  int expected_buffers;
  int expected_depth;
};

class ProbeTest : public WriterLinkTest, public ::testing::WithParamInterface<ProbeCase> {};

// Catches a negotiation that does not halve, or a probe that does not start at the right value.
TEST_P(ProbeTest, NegotiatesBuffersAndFindsTheDepthTheBoxKeepsInOrder) {
  const ProbeCase& c = GetParam();
  ASSERT_TRUE(box_.Start(c.box_arguments));
  ASSERT_TRUE(link_.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, c.probe_limit,
                                   false));
  EXPECT_EQ(link_.InputBufferCount(), c.expected_buffers);
  EXPECT_EQ(link_.PipelineDepth(), c.expected_depth);
}

// In Refuses64And32 the link asks for 64, then 32, and is granted 16. The case names become part
// of the test names, so they must be unique and made of plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ProbeTest,
    ::testing::Values(
        ProbeCase{"Queue8AskedFor64", {"--queue", "8"}, 0, 64, 8},
        ProbeCase{"Queue64", {"--queue", "64"}, 0, 64, 64},
        ProbeCase{
            "Refuses64And32", {"--queue", "64", "--fault-refuse-buffers", "64,32"}, 0, 16, 16},
        ProbeCase{"LimitBelowQueue", {"--queue", "64"}, 4, 64, 4},
        ProbeCase{"QueueOfOneKeepsOldDepth", {"--queue", "1"}, 0, 64, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterLinkTest, EveryBufferCountRefusedFailsTheOpenAndLeavesNothingOpen) {
  EXPECT_FALSE(StartBoxAndOpen({"--fault-refuse-buffers", "all"}));
  EXPECT_FALSE(link_.IsOpen());
  // A write that went through would show a connection left behind by the failed open.
  EXPECT_FALSE(SendMarkedNop(1));
}

TEST_F(WriterLinkTest, BoxWithOtherProductIdIsNotOpened) {
  EXPECT_FALSE(StartBoxAndOpen({"--usb-id", "04D8:0001"}));
  EXPECT_FALSE(link_.IsOpen());
  // The hint is for a box that is there but denies access; one with another ID is simply not
  // found.
  EXPECT_TRUE(link_.OpenFailureHint().empty());
}

TEST_F(WriterLinkTest, BlockingModeHasPipelineDepthOne) {
  ASSERT_TRUE(StartBoxAndOpen({}, true));
  EXPECT_TRUE(link_.IsBlocking());
  // The same box gives a depth of 16 with time-outs, so the 1 comes from the mode and not from its
  // queue.
  EXPECT_EQ(link_.PipelineDepth(), 1);
  ASSERT_TRUE(SendMarkedNop(5));
  EXPECT_TRUE(link_.ReadRawReport(reply_));
}

// Blocking mode keeps waiting past a caller's short time-out (a slow box is not a lost reply),
// but a box that has gone silent ends the read as a missing reply instead of hanging for ever.
TEST_F(WriterLinkTest, BlockingModeReadsOutwaitASlowBoxAndEndOnASilentOne) {
  // The box answers command 0x01 after 300 ms, far beyond the 20 ms asked for below, and never
  // answers 0x13.
  ASSERT_TRUE(StartBoxAndOpen({"--fault-stall", "0x01=300", "--fault-no-reply", "0x13"}, true));
  std::array<std::uint8_t, hidlink::kPayloadSize> request{};
  request[0] = 0x01;
  ASSERT_TRUE(link_.WriteReport(request.data()));
  EXPECT_EQ(link_.ReadReport(reply_, 20), 64) << "the stalled reply is waited for";
  request[0] = 0x13;
  ASSERT_TRUE(link_.WriteReport(request.data()));
  EXPECT_EQ(link_.ReadReport(reply_, 20), 0);
  // Sent again so that the raw read meets a missing reply of its own.
  ASSERT_TRUE(link_.WriteReport(request.data()));
  std::uint8_t raw[hidlink::kReportSize] = {};
  EXPECT_FALSE(link_.ReadRawReport(raw));
}

TEST_F(WriterLinkTest, FallbackOpensInBlockingModeWhenTheFirstOpenFails) {
  // The box refuses just one open: the first attempt uses it up and the blocking retry gets
  // through.
  ASSERT_TRUE(box_.Start({"--fault-refuse-opens", "1"}));
  EXPECT_TRUE(
      link_.OpenWriterLinkWithFallback(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0));
  EXPECT_TRUE(link_.IsBlocking());
}

TEST_F(WriterLinkTest, ReplyCarriesTheResultOfTheRequestBefore) {
  ASSERT_TRUE(StartBoxAndOpen({}));
  // Clears whatever the open left queued; a stale reply would shift every pairing below by one.
  link_.DrainInput();
  ASSERT_TRUE(SendMarkedNop(0x31));
  ASSERT_EQ(link_.ReadReport(reply_, 1000), 64);
  // The reply to 0x32 carries mark 0x31, and the reply to 0x33 further down carries 0x32.
  ASSERT_TRUE(SendMarkedNop(0x32));
  ASSERT_EQ(link_.ReadReport(reply_, 1000), 64);
  EXPECT_EQ(reply_[62], 0x31);
  EXPECT_EQ(reply_[64], 0) << "a zero byte follows the payload";
  ASSERT_TRUE(SendMarkedNop(0x33));
  std::uint8_t raw[hidlink::kReportSize] = {};
  ASSERT_TRUE(link_.ReadRawReport(raw));
  EXPECT_EQ(raw[0], 0) << "report ID in front";
  EXPECT_EQ(raw[63], 0x32);
}

// A timed-out read must leave nothing pending: the late reply is taken by the next read, and
// the request/reply streams stay paired afterwards.
TEST_F(WriterLinkTest, TimedOutReadLeavesTheLateReplyForTheNextRead) {
  ASSERT_TRUE(StartBoxAndOpen({"--fault-stall", "0x01=150"}));
  std::array<std::uint8_t, hidlink::kPayloadSize> fetch{};
  fetch[0] = 0x01;
  ASSERT_TRUE(link_.WriteReport(fetch.data()));
  // The reply is due after 150 ms, so the 20 ms read misses it and the 2000 ms read collects it.
  EXPECT_EQ(link_.ReadReport(reply_, 20), 0);
  EXPECT_EQ(link_.ReadReport(reply_, 2000), 64);
  ASSERT_TRUE(SendMarkedNop(0x42));
  ASSERT_EQ(link_.ReadReport(reply_, 1000), 64);
  EXPECT_EQ(reply_[0], 0x01) << "the reply after the late one carries the stalled request's result";
  // Two requests have given two replies, so a third one here would mean a duplicate.
  EXPECT_EQ(link_.ReadReport(reply_, 20), 0);
}

TEST_F(WriterLinkTest, DrainInputRemovesStaleReplies) {
  ASSERT_TRUE(StartBoxAndOpen({}));
  // Five replies are left unread, so the read after the drain would return one of them if any
  // survived.
  for (std::uint8_t i = 0; i < 5; ++i)
    ASSERT_TRUE(SendMarkedNop(i));
  link_.DrainInput();
  EXPECT_EQ(link_.ReadReport(reply_, 20), 0);
}

TEST_F(WriterLinkTest, ClosedLinkNeitherWritesNorReads) {
  ASSERT_TRUE(StartBoxAndOpen({}));
  link_.CloseWriterLink();
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_FALSE(SendMarkedNop(1));
  EXPECT_EQ(link_.ReadReport(reply_, 10), 0);
  EXPECT_FALSE(link_.ReadRawReport(reply_));
  // The buffer calls answer 0 as well, not the 64 granted while the link was open.
  EXPECT_EQ(link_.SetInputBufferCount(64), 0u);
  EXPECT_EQ(link_.GetInputBufferCount(), 0);
}

// A missing reply must give 0 after the time-out, not hang and not count as received.
TEST_F(WriterLinkTest, MissingReplyReadsNothing) {
  // The fault touches command 0x01 alone, so the open still succeeds.
  ASSERT_TRUE(StartBoxAndOpen({"--fault-no-reply", "0x01"}));
  link_.DrainInput();
  std::array<std::uint8_t, hidlink::kPayloadSize> fetch{};
  fetch[0] = 0x01;
  ASSERT_TRUE(link_.WriteReport(fetch.data()));
  EXPECT_EQ(link_.ReadReport(reply_, 50), 0);
}

TEST_F(WriterLinkTest, BoxThatWillNotAcceptTheUserGetsTheUdevHint) {
  // Root bypasses the permission bits, so the chmod below would not keep it out.
  if (geteuid() == 0)
    GTEST_SKIP() << "root opens any socket";
  ASSERT_TRUE(box_.Start({}));
  // Mode 0 shuts out even the socket's owner. It has to follow the start, which creates the
  // socket.
  ASSERT_EQ(chmod(box_.SocketPath().c_str(), 0), 0);
  EXPECT_FALSE(link_.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  EXPECT_NE(link_.OpenFailureHint().find("70-voxbox.rules"), std::string::npos);
}

// Another process's attempt to open the box within `limit`, waiting for it to be attached: 0
// opened, 1 found busy, 2 never attached or failed.
int OpenFromAnotherProcess(std::chrono::milliseconds limit) {
  const pid_t child = fork();
  if (child == 0) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    WriterLink link{kTestProbeTimeoutMs};
    while (std::chrono::steady_clock::now() < deadline) {
      if (link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false))
        _exit(0);
      if (!link.BusyHolder().empty())
        _exit(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// One host at a time, and a box that switches to its boot code stays with the process that
// switched it until that process has it again: no other process gets in between.
TEST_F(WriterLinkTest, BoxIsHeldByItsHostAndKeptForItAcrossASwitch) {
  ASSERT_TRUE(StartBoxAndOpen({"--reenumerate-ms", "100"}));
  EXPECT_EQ(OpenFromAnotherProcess(std::chrono::milliseconds(500)), 1);
  std::array<std::uint8_t, hidlink::kPayloadSize> enter_boot{};
  enter_boot[0] = 0xFF;
  ASSERT_TRUE(link_.WriteReport(enter_boot.data()));
  EXPECT_EQ(link_.ReadReport(reply_, 1000), 64);
  link_.CloseWriterLink();
  EXPECT_EQ(OpenFromAnotherProcess(std::chrono::milliseconds(1500)), 1)
      << "another process took the box while it switched";
  EXPECT_TRUE(link_.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  link_.CloseWriterLink();
  EXPECT_EQ(OpenFromAnotherProcess(std::chrono::milliseconds(500)), 0);
}

TEST(ProbePatternTest, IsSixtyThreeDigitsAndAZeroByte) {
  auto pattern = hidlink::ProbePattern();
  // Position i holds the digit (i + 1) % 10, so index 9 is '0' and index 62 is '3'.
  EXPECT_EQ(pattern[0], '1');
  EXPECT_EQ(pattern[9], '0');
  EXPECT_EQ(pattern[62], '3');
  EXPECT_EQ(pattern[63], 0);
}

TEST(PlatformFamilyTest, AnswersTheOverlappedFamily) {
  EXPECT_EQ(hidlink::QueryPlatformFamily(), 2);
}

}  // namespace
