#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

#include "fake_box_link.h"
#include "transfer/pipelined_transfer.h"
#include "transfer/transfer_progress.h"

namespace writer {
namespace {

using testing_support::FakeBoxLink;

struct RecordedProgress : TransferProgress {
  void BytesDone(uint32_t count) override { counts.push_back(count); }
  uint64_t Sum() const { return std::accumulate(counts.begin(), counts.end(), uint64_t{0}); }
  std::vector<uint32_t> counts;
};

// A pipe whose ends close with the test.
struct Pipe {
  Pipe() {
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    CloseReader();
    if (fds[1] >= 0)
      close(fds[1]);
  }
  void CloseReader() {
    if (fds[0] >= 0)
      close(fds[0]);
    fds[0] = -1;
  }
  std::vector<std::string> Lines() {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(got));
    std::vector<std::string> lines;
    for (size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos;
         begin = end + 1)
      lines.push_back(text.substr(begin, end - begin));
    return lines;
  }
  int fds[2] = {-1, -1};
};

// Catches replies counted twice, the reply to the request before the run counted, or the
// outstanding replies after the closing NOP left out.
TEST(TransferProgress, EveryRunKindReportsEachByteOnceAsItsReplyComesBack) {
  FakeBoxLink box(1000, 3);
  RecordedProgress read;
  CompareResult result;
  ASSERT_TRUE(ReadAndCompare(box, nullptr, 0, 999, 0, 16, result, &read));
  EXPECT_EQ(read.Sum(), 1000u);
  EXPECT_EQ(read.counts.size(), 21u);
  EXPECT_EQ(read.counts.back(), 40u);

  FakeBoxLink write_box(1000, 3);
  RecordedProgress written;
  const std::vector<uint8_t> bytes(100, 0x12);
  ASSERT_TRUE(WriteFromMemory(write_box, bytes.data(), 0, 99, &written));
  EXPECT_EQ(written.Sum(), 100u);

  FakeBoxLink read_box(1000, 3);
  RecordedProgress into_memory;
  std::vector<uint8_t> back(100);
  ASSERT_TRUE(ReadIntoMemory(read_box, back.data(), 0, 99, &into_memory));
  EXPECT_EQ(into_memory.Sum(), 100u);
}

// Catches progress that runs ahead of the box: a run with a reply that never comes never
// reports the whole range.
TEST(TransferProgress, LostReplyStopsTheCountBelowTheRange) {
  FakeBoxLink box(4096, 4);
  box.lose_reply_to_request = 20;
  RecordedProgress progress;
  CompareResult result;
  EXPECT_FALSE(ReadAndCompare(box, nullptr, 0, 4095, 1, 16, result, &progress));
  EXPECT_LT(progress.Sum(), 4096u);
}

// Catches a channel that writes a line per reply, skips the first or last line, or lets DONE
// pass TOTAL.
TEST(ProgressChannelLines, StartAtZeroRiseAboutEveryKilobyteAndEndAtTheTotal) {
  Pipe pipe;
  ProgressChannel channel(pipe.fds[1]);
  channel.Plan(5000);
  for (int i = 0; i < 104; ++i)
    channel.BytesDone(48);
  channel.BytesDone(1000);  // more than is left: held at the total
  const std::vector<std::string> lines = pipe.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "0/5000");
  EXPECT_EQ(lines.back(), "5000/5000");
  EXPECT_EQ(lines.size(), 6u);  // 0, a line as each of four kilobytes is crossed, 5000
  EXPECT_EQ(channel.Done(), 5000u);
}

// Catches a tool killed by SIGPIPE or stuck on a full pipe: the chip operation must finish
// whatever the reader does.
TEST(ProgressChannelLines, FullOrClosedReaderNeitherBlocksNorKills) {
  Pipe full;
  const std::string filler(4096, 'x');
  while (write(full.fds[1], filler.data(), filler.size()) > 0) {
    // The write end blocks; fill it through a non-blocking copy of the description.
    fcntl(full.fds[1], F_SETFL, O_NONBLOCK);
  }
  fcntl(full.fds[1], F_SETFL, 0);
  ProgressChannel stuck(full.fds[1]);
  stuck.Plan(1 << 20);
  for (int i = 0; i < 100; ++i)
    stuck.BytesDone(1024);
  EXPECT_EQ(stuck.Done(), 100u * 1024u);

  Pipe gone;
  gone.CloseReader();
  ProgressChannel orphan(gone.fds[1]);
  orphan.Plan(4096);
  orphan.BytesDone(4096);
  EXPECT_EQ(orphan.Done(), 4096u);
}

TEST(ProgressChannelLines, OnlyDescriptorsOpenForWritingBesideTheConsoleAreUsable) {
  Pipe pipe;
  EXPECT_TRUE(ProgressChannel::Usable(pipe.fds[1]));
  EXPECT_FALSE(ProgressChannel::Usable(pipe.fds[0]));  // read end
  EXPECT_FALSE(ProgressChannel::Usable(STDIN_FILENO));
  EXPECT_FALSE(ProgressChannel::Usable(STDOUT_FILENO));
  EXPECT_FALSE(ProgressChannel::Usable(-1));
  EXPECT_FALSE(ProgressChannel::Usable(1000));  // not open
}

}  // namespace
}  // namespace writer
