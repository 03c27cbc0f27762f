// The Update program as the workbench starts it: no console, arguments, exit code.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hidlink/writer_link.h"
#include "process_run.h"
#include "voxbox/voxbox_process.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Far beyond a version check (each switch waits at most 3 s): reaching it means the program hung.
constexpr auto kRunLimit = std::chrono::seconds(60);

struct ProgramRun {
  int exit_code = 0;  // as the program returned it, negative codes included
  bool finished = false;
  std::string output;
};

// Runs the program with standard input from the null device; its output is kept, and with
// `channel` it also gets a pipe at descriptor 3, whose lines end up there.
ProgramRun RunUpdate(std::vector<std::string> arguments, std::string* channel = nullptr) {
  std::vector<std::string> command = {UPDATE_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  toolio_testing::ProcessOptions options;
  options.time_limit = kRunLimit;
  if (channel != nullptr)
    options.channel_fd = 3;
  const toolio_testing::ProcessRun run = toolio_testing::RunProcess(command, options);
  if (channel != nullptr)
    *channel = run.channel;
  return {run.exit_code, run.exited && !run.timed_out, run.output};
}

class UpdateProgramTest : public ::testing::Test {
 protected:
  voxbox::testing::VoxboxProcess voxbox_;
};

// The keystroke wait of an argument error must end at once without a console.
TEST_F(UpdateProgramTest, ArgumentErrorEndsWithoutAConsoleAndExitsMinusOne) {
  const ProgramRun run = RunUpdate({"ver", "upd"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_THAT(run.output,
              HasSubstr("Error: Select both Version and update\nUsage: " +
                        std::string(UPDATE_PROGRAM) + " [Version/Update] [Nonwait] \n"));
  EXPECT_THAT(run.output, EndsWith("\n[  ] Press any key to end the operation. \n"));
}

// The workbench's start-up check, with the closing keystroke wait left on: the program must
// not wait for a key that no console can deliver.
TEST_F(UpdateProgramTest, VersionCheckOfACurrentBoxExitsZeroWithoutAConsole) {
  ASSERT_TRUE(voxbox_.Start({"--chip", "none", "--app-version", "01.10"}));
  const ProgramRun run = RunUpdate({"version"});
  ASSERT_TRUE(run.finished) << "the program hung";
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output,
              HasSubstr("[  ] Version Checking....\n"
                        "[  ] On-Board Version is V01.10,Update Version is V01.10 .\n"));
}

// Two boxes running an old release: without --box nothing is updated; with it only the named
// box gets the carried release.
TEST_F(UpdateProgramTest, SeveralBoxesNeedTheBoxOptionAndOnlyTheNamedOneIsUpdated) {
  voxbox::testing::VoxboxProcess other;
  ASSERT_TRUE(voxbox_.Start({"--chip", "none", "--app-version", "01.05", "--serial", "BOX-A"}));
  ASSERT_TRUE(other.Start({"--chip", "none", "--app-version", "01.05", "--serial", "BOX-B"}));
  setenv("VOXBOX_SOCKET", (voxbox_.SocketPath() + ":" + other.SocketPath()).c_str(), 1);

  ProgramRun run = RunUpdate({"update", "nonwait"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, -4) << run.output;
  EXPECT_THAT(run.output, HasSubstr("[  ] USB Writer   connect Fail.\n     Several writer boxes "
                                    "are attached (BOX-A, BOX-B); name one with --box SERIAL.\n"));
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Version Checking")));
  run = RunUpdate({"--box", "BOX-Z", "version", "nonwait"});
  EXPECT_EQ(run.exit_code, -4) << run.output;
  EXPECT_THAT(run.output, HasSubstr("No writer box with serial number BOX-Z is attached"));

  run = RunUpdate({"--box", "box-b", "update", "nonwait"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(RunUpdate({"--box", "BOX-B", "version", "nonwait"}).exit_code, 0);
  EXPECT_EQ(RunUpdate({"--box", "BOX-A", "version", "nonwait"}).exit_code, -7)
      << "the box not named was updated";
}

// The workbench learns the box, its release and the download's progress from the channel, the
// same channel voxwriter writes; the console stays as it is without the channel.
TEST_F(UpdateProgramTest, ProgressChannelNamesTheBoxItsReleaseAndCountsTheDownload) {
  ASSERT_TRUE(voxbox_.Start({"--chip", "none", "--app-version", "01.05", "--serial", "BOX-P"}));
  std::string channel;
  const ProgramRun run = RunUpdate({"--progress-fd", "3", "update", "nonwait"}, &channel);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(channel, ::testing::StartsWith("box BOX-P\nfirmware 01.05\n0/24576\n1024/24576\n"));
  EXPECT_THAT(channel, EndsWith("\n24576/24576\nresult updated\n"));
  // Its output goes to a file, not a terminal: the dots line as always, no percentages.
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("] 100%")));
  EXPECT_THAT(run.output, HasSubstr("     Updating[" + std::string(48, '.') + "]\n"));

  std::string checked;
  const ProgramRun version = RunUpdate({"--progress-fd", "3", "version", "nonwait"}, &checked);
  EXPECT_EQ(version.exit_code, 0) << version.output;
  EXPECT_EQ(checked, "box BOX-P\nfirmware 01.10\n");

  const ProgramRun closed = RunUpdate({"--progress-fd", "7", "version", "nonwait"});
  EXPECT_EQ(closed.exit_code, -1) << closed.output;
  EXPECT_THAT(closed.output, HasSubstr("--progress-fd needs a file descriptor open for writing\n"));
}

// A box another run holds is not touched: the update stops before it sends anything, naming the
// box and the process that holds it, with the connect failure's code.
TEST_F(UpdateProgramTest, BoxHeldByAnotherRunIsNotTouched) {
  ASSERT_TRUE(voxbox_.Start({"--chip", "none", "--app-version", "01.05", "--serial", "BOX-H"}));
  {
    hidlink::WriterLink held;
    ASSERT_TRUE(held.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                    hidlink::kWantedInputBuffers, 0, false));
    const ProgramRun run = RunUpdate({"update", "nonwait"});
    EXPECT_EQ(run.exit_code, -4) << run.output;
    EXPECT_THAT(run.output, HasSubstr("[  ] USB Writer   connect Fail.\n     The writer box BOX-H "
                                      "is in use by process " +
                                      std::to_string(getpid())));
    EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Version Checking")));
  }
  EXPECT_EQ(RunUpdate({"version", "nonwait"}).exit_code, -7)
      << "the box was updated while it was held";
}

}  // namespace
