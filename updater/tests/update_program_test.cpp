// The Update program as the workbench starts it: no console, arguments, exit code.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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
#include "voxbox/voxbox_process.h"

extern char** environ;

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

// Runs the program with standard input from /dev/null and standard output into `output_file`.
// With `channel`, the program also gets a pipe at descriptor 3, whose lines end up there.
ProgramRun RunUpdate(std::vector<std::string> arguments, const std::string& output_file,
                     std::string* channel = nullptr) {
  std::vector<std::string> command = {UPDATE_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& argument : command)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int pipe_fds[2] = {-1, -1};
  if (channel != nullptr) {
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
      return {};
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
  }
  ProgramRun run;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0)
    close(pipe_fds[1]);
  if (spawned != 0)
    return run;

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (channel != nullptr) {
    // The channel's few lines fit the pipe, so they wait there until the program has ended.
    char buffer[4096];
    for (ssize_t got = 0; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
      channel->append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
  }
  run.finished = WIFEXITED(status);
  const int code = WEXITSTATUS(status);
  run.exit_code = code > 127 ? code - 256 : code;
  std::ifstream output(output_file, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(output), {});
  return run;
}

class UpdateProgramTest : public ::testing::Test {
 protected:
  std::string OutputFile() const { return voxbox_.Folder() + "/output.txt"; }
  voxbox::testing::VoxboxProcess voxbox_;
};

// The keystroke wait of an argument error must end at once without a console.
TEST_F(UpdateProgramTest, ArgumentErrorEndsWithoutAConsoleAndExitsMinusOne) {
  const ProgramRun run = RunUpdate({"ver", "upd"}, OutputFile());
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
  const ProgramRun run = RunUpdate({"version"}, OutputFile());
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

  ProgramRun run = RunUpdate({"update", "nonwait"}, OutputFile());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, -4) << run.output;
  EXPECT_THAT(run.output, HasSubstr("[  ] USB Writer   connect Fail.\n     Several writer boxes "
                                    "are attached (BOX-A, BOX-B); name one with --box SERIAL.\n"));
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Version Checking")));
  run = RunUpdate({"--box", "BOX-Z", "version", "nonwait"}, OutputFile());
  EXPECT_EQ(run.exit_code, -4) << run.output;
  EXPECT_THAT(run.output, HasSubstr("No writer box with serial number BOX-Z is attached"));

  run = RunUpdate({"--box", "box-b", "update", "nonwait"}, OutputFile());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(RunUpdate({"--box", "BOX-B", "version", "nonwait"}, OutputFile()).exit_code, 0);
  EXPECT_EQ(RunUpdate({"--box", "BOX-A", "version", "nonwait"}, OutputFile()).exit_code, -7)
      << "the box not named was updated";
}

// The workbench learns the box, its release and the download's progress from the channel, the
// same channel voxwriter writes; the console stays as it is without the channel.
TEST_F(UpdateProgramTest, ProgressChannelNamesTheBoxItsReleaseAndCountsTheDownload) {
  ASSERT_TRUE(voxbox_.Start({"--chip", "none", "--app-version", "01.05", "--serial", "BOX-P"}));
  std::string channel;
  const ProgramRun run =
      RunUpdate({"--progress-fd", "3", "update", "nonwait"}, OutputFile(), &channel);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(channel, ::testing::StartsWith("box BOX-P\nfirmware 01.05\n0/24576\n1024/24576\n"));
  EXPECT_THAT(channel, EndsWith("\n24576/24576\nresult updated\n"));
  // Its output goes to a file, not a terminal: the dots line as always, no percentages.
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("] 100%")));
  EXPECT_THAT(run.output, HasSubstr("     Updating[" + std::string(48, '.') + "]\n"));

  std::string checked;
  const ProgramRun version =
      RunUpdate({"--progress-fd", "3", "version", "nonwait"}, OutputFile(), &checked);
  EXPECT_EQ(version.exit_code, 0) << version.output;
  EXPECT_EQ(checked, "box BOX-P\nfirmware 01.10\n");

  const ProgramRun closed = RunUpdate({"--progress-fd", "7", "version", "nonwait"}, OutputFile());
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
    const ProgramRun run = RunUpdate({"update", "nonwait"}, OutputFile());
    EXPECT_EQ(run.exit_code, -4) << run.output;
    EXPECT_THAT(run.output, HasSubstr("[  ] USB Writer   connect Fail.\n     The writer box BOX-H "
                                      "is in use by process " +
                                      std::to_string(getpid())));
    EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Version Checking")));
  }
  EXPECT_EQ(RunUpdate({"version", "nonwait"}, OutputFile()).exit_code, -7)
      << "the box was updated while it was held";
}

}  // namespace
