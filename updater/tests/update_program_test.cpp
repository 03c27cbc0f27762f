// The Update program as the workbench starts it: no console, arguments, exit code.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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
ProgramRun RunUpdate(std::vector<std::string> arguments, const std::string& output_file) {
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
  ProgramRun run;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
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

}  // namespace
