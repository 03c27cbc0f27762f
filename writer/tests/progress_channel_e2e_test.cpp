// voxwriter's progress channel against the box emulator: counts that follow the transfer, a
// console and exit code that do not change, and descriptors refused before a box is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "box_fixture.h"

namespace writer {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The write end of a pipe as a descriptor the tool inherits; the test reads the other end.
class InheritedPipe {
 public:
  InheritedPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return;
    reader_ = fds[0];
    writer_ = fcntl(fds[1], F_DUPFD, 10);  // without close-on-exec
    close(fds[1]);
    fcntl(reader_, F_SETFL, O_NONBLOCK);
  }
  ~InheritedPipe() {
    close(reader_);
    close(writer_);
  }
  int WriteEnd() const { return writer_; }
  // The "DONE/TOTAL" lines written so far, as numbers.
  std::vector<std::pair<uint64_t, uint64_t>> Counts() const {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(reader_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(got));
    std::vector<std::pair<uint64_t, uint64_t>> counts;
    const std::regex line("([0-9]+)/([0-9]+)\n");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it)
      counts.emplace_back(std::stoull((*it)[1]), std::stoull((*it)[2]));
    return counts;
  }

 private:
  int reader_ = -1;
  int writer_ = -1;
};

// The console output without the two lines that carry the time of day and the duration.
std::string WithoutClock(const std::string& output) {
  static const std::regex kClockLines(
      "\\[  \\] It takes about [^\n]*\n|     End of operation [^\n]*\n");
  return std::regex_replace(output, kClockLines, "");
}

class ProgressChannelEndToEnd : public BoxTest {
 protected:
  void SetUp() override {
    BoxTest::SetUp();
    ASSERT_TRUE(box_.Start({"--chip", "_Nzz21"}));
    image_ = MakeImage("image.dat", PatternRom(kImageSize, 16, 5));
  }

  static constexpr size_t kImageSize = 4096;
  std::string image_;
};

// Catches counts that fall, stop short, run past the total or miss the read-back of a program
// run, and a channel that changes what the console shows or the verdict.
TEST_F(ProgressChannelEndToEnd, ProgramReportsRisingCountsEndingAtTheTotal) {
  InheritedPipe channel;
  const ToolRun watched = RunVoxwriterProcess(
      {"--progress-fd", std::to_string(channel.WriteEnd()), "Program", image_, "_Nzz21"});
  ASSERT_EQ(watched.exit_code, 0) << watched.output;
  const auto counts = channel.Counts();
  ASSERT_GE(counts.size(), 3u);
  const uint64_t total = 2 * kImageSize;  // written, then read back
  EXPECT_EQ(counts.front(), std::make_pair(uint64_t{0}, total));
  EXPECT_EQ(counts.back(), std::make_pair(total, total));
  for (size_t i = 1; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i].second, total);
    EXPECT_GT(counts[i].first, counts[i - 1].first) << "line " << i;
  }

  // A blank chip programmed without the channel: the same console, the same verdict.
  box_.Stop();
  fs::remove(box_.ChipFile());
  ASSERT_TRUE(box_.Start({"--chip", "_Nzz21"}));
  const ToolRun plain = RunVoxwriterProcess({"Program", image_, "_Nzz21"});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(WithoutClock(watched.output), WithoutClock(plain.output));
}

// Catches a bad descriptor that is found only after the chip was worked.
TEST_F(ProgressChannelEndToEnd, UnusableDescriptorIsAParameterErrorBeforeTheBoxIsOpened) {
  InheritedPipe channel;
  const std::vector<std::vector<std::string>> refused = {
      {"--progress-fd", "999", "Program", image_},  // not open
      {"--progress-fd", "1", "Program", image_},    // the console
      {"--progress-fd", "3x", "Blank"},
      {"--progress-fd"},
      {"--box", "BOX-A", "--progress-fd", "-2", "Blank"},
  };
  for (const auto& arguments : refused) {
    const ToolRun run = RunVoxwriterProcess(arguments);
    EXPECT_EQ(run.exit_code, -1) << run.output;
    EXPECT_NE(run.output.find("--progress-fd needs a file descriptor open for writing\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("[01]"), std::string::npos) << run.output;
  }
  const std::vector<uint8_t> chip = [&] {
    std::vector<uint8_t> bytes(fs::file_size(box_.ChipFile()));
    FILE* file = std::fopen(box_.ChipFile().c_str(), "rb");
    if (file != nullptr) {
      EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
      std::fclose(file);
    }
    return bytes;
  }();
  EXPECT_TRUE(std::all_of(chip.begin(), chip.end(), [](uint8_t byte) { return byte == 0xFF; }));
}

}  // namespace
}  // namespace writer
