#include "toolrunner/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "testing/test_support.h"
#include "toolrunner/cancel_flag.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

ToolCommand TestToolCommand(std::initializer_list<std::string> arguments) {
  ToolCommand command;
  command.AddQuotedPath(TEST_TOOL);
  for (const std::string& argument : arguments)
    command.AddQuotedPath(argument);
  return command;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

class ToolRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_.Path();
    fs::create_directories(folder_);
  }

  workbench::testing::ScratchFolder scratch_;

  fs::path folder_;
};

struct ExitCase {
  std::string tool_exit;
  int32_t expected;
};

class ToolExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

// A tool's negative exit code must come back negative, not as its 8-bit status.
TEST_P(ToolExitCodeTest, ExitCodeArrivesAsSignedNumber) {
  ToolRunner runner;
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"exit", GetParam().tool_exit})),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, ToolExitCodeTest,
                         ::testing::Values(ExitCase{"0", 0}, ExitCase{"2", 2}, ExitCase{"127", 127},
                                           ExitCase{"-1", -1}, ExitCase{"-3", -3},
                                           ExitCase{"-5", -5}, ExitCase{"-7", -7},
                                           ExitCase{"-128", -128}),
                         [](const auto& info) {
                           const std::string& code = info.param.tool_exit;
                           return code[0] == '-' ? "minus" + code.substr(1) : code;
                         });

TEST(ToolExitCodeStatusTest, SignalEndsGiveNoExitCode) {
  ToolRunner runner;
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"signal", std::to_string(SIGKILL)})),
            kToolNoExitCode);
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"signal", std::to_string(SIGTERM)})),
            kToolNoExitCode);
}

TEST_F(ToolRunnerTest, ProgramThatCannotStartGivesNotStarted) {
  ToolRunner runner;
  ToolCommand missing;
  missing.AddQuotedPath((folder_ / "no such tool").string());
  EXPECT_EQ(runner.RunAndWait(missing), kToolNotStarted);

  const fs::path not_executable = folder_ / "plain.txt";
  std::ofstream(not_executable) << "text";
  ToolCommand plain;
  plain.AddQuotedPath(not_executable.string());
  EXPECT_EQ(runner.RunAndWait(plain), kToolNotStarted);

  EXPECT_EQ(runner.RunAndWait(ToolCommand{}), kToolNotStarted);
}

// Paths with blanks, quotes, shell characters and non-ASCII letters must not be re-split.
TEST_F(ToolRunnerTest, ArgumentsReachToolUnchanged) {
  const fs::path out = folder_ / "Grüße \"alle\" da.txt";
  const std::vector<std::string> odd = {"a b", "\"", "it's", "$HOME;*", "", "Stimme \\ Ä.wav"};
  ToolCommand command = TestToolCommand({"args", out.string()});
  for (const std::string& argument : odd)
    command.AddQuotedPath(argument);
  ToolRunner runner;
  ASSERT_EQ(runner.RunAndWait(command), 0);

  std::string expected;
  for (const std::string& argument : command.Arguments())
    expected += argument + '\0';
  EXPECT_EQ(ReadFile(out), expected);
  EXPECT_EQ(runner.ToolCommandLine(), command.Text());
}

// A hidden tool that asks for input must see end of input instead of blocking the workbench.
TEST_F(ToolRunnerTest, HiddenToolReadsEndOfInput) {
  ToolRunner runner;
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"read"})), -1);
}

TEST_F(ToolRunnerTest, WorkbenchDescriptorsAreNotInherited) {
  const int leaked = open((folder_ / "open.txt").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(leaked, 0);
  ToolRunner runner;
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"isopen", std::to_string(leaked)})), 0);
  close(leaked);
}

// Debug mode: the command line is shown before the tool starts, and its output is kept.
TEST_F(ToolRunnerTest, DebugModeShowsCommandLineFirstAndKeepsOutput) {
  const fs::path marker = folder_ / "args.bin";
  const fs::path console = folder_ / "console.txt";
  std::vector<std::string> shown;
  bool tool_ran_before_box = false;
  ToolRunOptions options;
  options.debug_mode = true;
  options.debug_output_path = console.string();
  options.show_command_line = [&](const std::string& text) {
    if (shown.empty())
      tool_ran_before_box = fs::exists(marker);
    shown.push_back(text);
  };
  ToolRunner runner(options);
  const ToolCommand args = TestToolCommand({"args", marker.string()});
  EXPECT_EQ(runner.RunAndWait(args), 0);
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"say", "hello"})), 0);

  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], args.Text());
  EXPECT_FALSE(tool_ran_before_box);
  EXPECT_EQ(ReadFile(console), "hello\nerr:hello\n");
}

TEST_F(ToolRunnerTest, NoCommandLineBoxOutsideDebugMode) {
  int boxes = 0;
  ToolRunOptions options;
  options.show_command_line = [&](const std::string&) { ++boxes; };
  ToolRunner runner(options);
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"exit", "0"})), 0);
  EXPECT_EQ(boxes, 0);
}

// The pacing step of the writer and start-up callers runs once per interval while the tool runs.
TEST_F(ToolRunnerTest, PacingStepRunsInEachRound) {
  int steps = 0;
  ToolRunner runner;
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = runner.RunAndWait(TestToolCommand({"sleep", "300"}),
                                           {std::chrono::milliseconds(40), [&] { ++steps; }});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result, 0);
  // At least a few rounds, and never more than one per interval (a round that did not wait).
  EXPECT_GE(steps, 2);
  EXPECT_LE(steps, elapsed / std::chrono::milliseconds(40) + 1);
}

// Catches a channel that never reaches the tool, loses the last count when the tool ends between
// rounds, passes malformed lines on, or shows up in the command line text.
TEST_F(ToolRunnerTest, ProgressChannelCountsReachTheWaitingThread) {
  ToolCommand command =
      TestToolCommand({"progress", "0/300", "junk", "100/300", "400/300", "200/300", "300/300"});
  const std::string text = command.Text();
  command.AddProgressChannel("--progress-fd");
  std::vector<std::pair<uint64_t, uint64_t>> counts;
  int steps = 0;
  const PacingStep pacing{std::chrono::milliseconds(20), [&] { ++steps; }};
  ToolRunner runner;
  EXPECT_EQ(
      runner.RunAndWait(command, pacing,
                        [&](uint64_t done, uint64_t total) { counts.emplace_back(done, total); }),
      0);
  EXPECT_EQ(runner.ToolCommandLine(), text);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), std::make_pair(uint64_t{300}, uint64_t{300}));
  for (const auto& [done, total] : counts) {
    EXPECT_EQ(total, 300u);
    EXPECT_LE(done, total);
  }
  EXPECT_GE(steps, 1);
}

// A command without a channel gets no extra argument and no extra descriptor.
TEST_F(ToolRunnerTest, CommandWithoutChannelGetsNoProgressDescriptor) {
  ToolRunner runner;
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"isopen", std::to_string(kProgressChannelFd)})), 0);
}

// An event handler that tries to start a second tool during the wait must not disturb the first.
TEST_F(ToolRunnerTest, SecondRunDuringWaitIsRefused) {
  ToolRunner runner;
  // The tool outlives the first poll by far even on a loaded machine: a tool that ends before
  // the poll runs would leave the nested start untried.
  int32_t nested = 12345;
  const int32_t result =
      runner.RunAndWait(TestToolCommand({"sleep", "1000"}),
                        {std::chrono::milliseconds(1), [&] {
                           if (nested == 12345)
                             nested = runner.RunAndWait(TestToolCommand({"exit", "0"}));
                         }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(nested, kToolNotStarted);
}

struct TimeOutCase {
  const char* name;
  std::string mode;
};

class ToolTimeOutTest : public ToolRunnerTest, public ::testing::WithParamInterface<TimeOutCase> {};

// A tool that never ends (a writer box gone silent) must not keep the workbench waiting: at its
// bound it is ended, even when it ignores SIGTERM, and the run says so.
TEST_P(ToolTimeOutTest, ToolPastItsBoundIsEndedAndReportedAsTimedOut) {
  const fs::path pid_file = folder_ / "pid.txt";
  ToolCommand command = TestToolCommand({GetParam().mode, pid_file.string()});
  command.SetTimeLimit(std::chrono::milliseconds(500));
  ToolRunner runner;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runner.RunAndWait(command), kToolNoExitCode);
  EXPECT_TRUE(runner.TimedOut());
  EXPECT_EQ(runner.TimeOutText(),
            fs::path(TEST_TOOL).filename().string() + " did not end within 1 s and was stopped.");
  // Hang guard only: the stand-in sleeps 60 s when nothing ends it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
  // (A tool ended before it wrote its id is gone as well.)
  if (const std::string pid = ReadFile(pid_file); !pid.empty()) {
    EXPECT_NE(kill(static_cast<pid_t>(std::stol(pid)), 0), 0) << "the tool still runs";
  }

  // The next run that ends in time is not reported as timed out.
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"exit", "-3"})), -3);
  EXPECT_FALSE(runner.TimedOut());
  EXPECT_EQ(runner.TimeOutText(), "");
}

// Cancel (from another thread, as the Cancel button's) ends a running tool at once, even one that
// ignores SIGTERM; the run is told apart from a time-out, and a flag raised before the run
// starts no tool at all.
TEST_P(ToolTimeOutTest, CancelledToolIsEndedAndReportedAsCancelled) {
  const fs::path pid_file = folder_ / "pid.txt";
  CancelFlag cancel;
  ToolCommand command = TestToolCommand({GetParam().mode, pid_file.string()});
  command.SetCancelFlag(&cancel);
  ToolRunner runner;
  std::thread canceller([&] {
    // Once the tool runs: its id is written before it sleeps.
    while (ReadFile(pid_file).empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.Cancel();
  });
  EXPECT_EQ(runner.RunAndWait(command), kToolNoExitCode);
  canceller.join();
  EXPECT_TRUE(runner.Cancelled());
  EXPECT_FALSE(runner.TimedOut());
  EXPECT_NE(kill(static_cast<pid_t>(std::stol(ReadFile(pid_file))), 0), 0) << "the tool still runs";

  const fs::path args_file = folder_ / "args.bin";
  ToolCommand later = TestToolCommand({"args", args_file.string()});
  later.SetCancelFlag(&cancel);
  EXPECT_EQ(runner.RunAndWait(later), kToolNoExitCode);
  EXPECT_TRUE(runner.Cancelled());
  EXPECT_FALSE(fs::exists(args_file)) << "a cancelled run started its tool";

  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"exit", "-3"})), -3);
  EXPECT_FALSE(runner.Cancelled());
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolTimeOutTest,
                         ::testing::Values(TimeOutCase{"EndsOnTerminate", "hang"},
                                           TimeOutCase{"IgnoresTerminate", "stubborn"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolTimeLimitTest, EveryRunHasABound) {
  ToolCommand command;
  EXPECT_EQ(command.TimeLimit(), kDefaultToolTimeLimit);
  command.SetTimeLimit(std::chrono::milliseconds(0));
  EXPECT_EQ(command.TimeLimit(), kDefaultToolTimeLimit);
  command.SetTimeLimit(std::chrono::seconds(5));
  EXPECT_EQ(command.TimeLimit(), std::chrono::seconds(5));
}

class ToolRunnerEventLoopTest : public ToolRunnerTest {
 protected:
  int argc_ = 1;
  char name_[16] = "toolrunner";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
};

// The user interface stays alive: queued events and timers are handled during the wait.
TEST_F(ToolRunnerEventLoopTest, EventsAreProcessedWhileToolRuns) {
  bool timer_fired = false;
  QTimer::singleShot(20, [&] { timer_fired = true; });
  ToolRunner runner;
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"sleep", "200"})), 0);
  EXPECT_TRUE(timer_fired);
}

// The waiting thread must sleep, not poll: a busy wait would burn the whole wait in CPU time.
TEST_F(ToolRunnerEventLoopTest, WaitingThreadDoesNotSpin) {
  ToolRunner runner;
  const double before = ThreadCpuMilliseconds();
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"sleep", "500"})), 0);
  EXPECT_LT(ThreadCpuMilliseconds() - before, 100.0);
}

TEST_F(ToolRunnerTest, WaitingThreadDoesNotSpinWithoutEventLoop) {
  ToolRunner runner;
  const double before = ThreadCpuMilliseconds();
  EXPECT_EQ(runner.RunAndWait(TestToolCommand({"sleep", "500"})), 0);
  EXPECT_LT(ThreadCpuMilliseconds() - before, 100.0);
}

}  // namespace
}  // namespace workbench
