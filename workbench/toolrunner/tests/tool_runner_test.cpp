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
#include <QEventLoop>
#include <QTimer>

#include "testing/test_support.h"
#include "toolrunner/blocking_tool_runner.h"
#include "toolrunner/cancel_flag.h"
#include "toolrunner/process_tool_runner.h"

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

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "toolrunner";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return application;
}

// Starts `command` and handles events until it has ended; what the handlers were told.
struct Told {
  ToolRunEnd end;
  bool started = false;
  std::vector<std::pair<uint64_t, uint64_t>> counts;
  std::vector<std::string> notes;
};

Told RunToEnd(ProcessToolRunner& runner, const ToolCommand& command) {
  Told told;
  QEventLoop loop;
  bool ended = false;
  ToolRunHandlers handlers;
  handlers.started = [&] { told.started = true; };
  handlers.progress = [&](uint64_t done, uint64_t total) { told.counts.emplace_back(done, total); };
  handlers.note = [&](const std::string& note) { told.notes.push_back(note); };
  handlers.finished = [&](const ToolRunEnd& end) {
    told.end = end;
    ended = true;
    loop.quit();
  };
  runner.Start(command, handlers);
  // Nothing is told from inside Start.
  EXPECT_FALSE(ended);
  EXPECT_FALSE(told.started);
  if (!ended)
    loop.exec();
  return told;
}

// The same run through either runner: the one of the user-interface thread and the blocking
// one of worker threads share the contract of a run.
enum class RunnerKind { kProcess, kBlocking };

ToolRunEnd RunWith(RunnerKind kind, const ToolCommand& command, ToolRunOptions options = {}) {
  if (kind == RunnerKind::kProcess) {
    Application();
    ProcessToolRunner runner(std::move(options));
    return RunToEnd(runner, command).end;
  }
  BlockingToolRunner runner(std::move(options));
  ToolRunEnd end;
  end.result = runner.RunAndWait(command);
  end.timed_out = runner.TimedOut();
  end.cancelled = runner.Cancelled();
  end.time_out_text = runner.TimeOutText();
  return end;
}

std::string KindName(RunnerKind kind) {
  return kind == RunnerKind::kProcess ? "Process" : "Blocking";
}

class ToolRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    folder_ = scratch_.Path();
    fs::create_directories(folder_);
  }

  workbench::testing::ScratchFolder scratch_;
  fs::path folder_;
  ProcessToolRunner runner_;
};

struct ExitCase {
  std::string tool_exit;
  int32_t expected;
};

class ToolExitCodeTest : public ::testing::TestWithParam<std::tuple<RunnerKind, ExitCase>> {};

// A tool's negative exit code must come back negative, not as its 8-bit status.
TEST_P(ToolExitCodeTest, ExitCodeArrivesAsSignedNumber) {
  const auto& [kind, exit] = GetParam();
  EXPECT_EQ(RunWith(kind, TestToolCommand({"exit", exit.tool_exit})).result, exit.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ToolExitCodeTest,
    ::testing::Combine(::testing::Values(RunnerKind::kProcess, RunnerKind::kBlocking),
                       ::testing::Values(ExitCase{"0", 0}, ExitCase{"2", 2}, ExitCase{"127", 127},
                                         ExitCase{"-1", -1}, ExitCase{"-3", -3}, ExitCase{"-5", -5},
                                         ExitCase{"-7", -7}, ExitCase{"-128", -128})),
    [](const auto& info) {
      const std::string& code = std::get<1>(info.param).tool_exit;
      return KindName(std::get<0>(info.param)) + (code[0] == '-' ? "minus" + code.substr(1) : code);
    });

class RunnerKindTest : public ToolRunnerTest, public ::testing::WithParamInterface<RunnerKind> {};

TEST_P(RunnerKindTest, SignalEndsGiveNoExitCode) {
  EXPECT_EQ(RunWith(GetParam(), TestToolCommand({"signal", std::to_string(SIGKILL)})).result,
            kToolNoExitCode);
  EXPECT_EQ(RunWith(GetParam(), TestToolCommand({"signal", std::to_string(SIGTERM)})).result,
            kToolNoExitCode);
}

TEST_P(RunnerKindTest, ProgramThatCannotStartGivesNotStarted) {
  ToolCommand missing;
  missing.AddQuotedPath((folder_ / "no such tool").string());
  EXPECT_EQ(RunWith(GetParam(), missing).result, kToolNotStarted);

  const fs::path not_executable = folder_ / "plain.txt";
  std::ofstream(not_executable) << "text";
  ToolCommand plain;
  plain.AddQuotedPath(not_executable.string());
  EXPECT_EQ(RunWith(GetParam(), plain).result, kToolNotStarted);

  EXPECT_EQ(RunWith(GetParam(), ToolCommand{}).result, kToolNotStarted);
}

// Paths with blanks, quotes, shell characters and non-ASCII letters must not be re-split.
TEST_P(RunnerKindTest, ArgumentsReachToolUnchanged) {
  const fs::path out = folder_ / "Grüße \"alle\" da.txt";
  const std::vector<std::string> odd = {"a b", "\"", "it's", "$HOME;*", "", "Stimme \\ Ä.wav"};
  ToolCommand command = TestToolCommand({"args", out.string()});
  for (const std::string& argument : odd)
    command.AddQuotedPath(argument);
  ASSERT_EQ(RunWith(GetParam(), command).result, 0);

  std::string expected;
  for (const std::string& argument : command.Arguments())
    expected += argument + '\0';
  EXPECT_EQ(ReadFile(out), expected);
}

// A hidden tool that asks for input must see end of input instead of blocking the workbench;
// no descriptor of the workbench reaches it, nor a progress channel it did not ask for.
TEST_P(RunnerKindTest, HiddenToolReadsEndOfInputAndInheritsNoDescriptor) {
  EXPECT_EQ(RunWith(GetParam(), TestToolCommand({"read"})).result, -1);
  const int leaked = open((folder_ / "open.txt").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(leaked, 0);
  EXPECT_EQ(RunWith(GetParam(), TestToolCommand({"isopen", std::to_string(leaked)})).result, 0);
  close(leaked);
  EXPECT_EQ(
      RunWith(GetParam(), TestToolCommand({"isopen", std::to_string(kProgressChannelFd)})).result,
      0);
}

// Debug mode: the command line is shown before the tool starts, and its output is kept;
// outside debug mode no box is shown.
TEST_P(RunnerKindTest, DebugModeShowsCommandLineFirstAndKeepsOutput) {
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
  const ToolCommand args = TestToolCommand({"args", marker.string()});
  EXPECT_EQ(RunWith(GetParam(), args, options).result, 0);
  EXPECT_EQ(RunWith(GetParam(), TestToolCommand({"say", "hello"}), options).result, 0);
  ToolCommand already_shown = TestToolCommand({"exit", "0"});
  already_shown.SetCommandLineShown(true);
  EXPECT_EQ(RunWith(GetParam(), already_shown, options).result, 0);

  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], args.Text());
  EXPECT_FALSE(tool_ran_before_box);
  EXPECT_EQ(ReadFile(console), "hello\nerr:hello\n");

  options.debug_mode = false;
  EXPECT_EQ(RunWith(GetParam(), TestToolCommand({"exit", "0"}), options).result, 0);
  EXPECT_EQ(shown.size(), 2u);
}

struct TimeOutCase {
  const char* name;
  RunnerKind kind;
  std::string mode;
};

class ToolTimeOutTest : public ToolRunnerTest, public ::testing::WithParamInterface<TimeOutCase> {};

// A tool that never ends (a writer box gone silent) must not keep the workbench waiting: at its
// bound it is ended, even when it ignores SIGTERM, and the run says so.
TEST_P(ToolTimeOutTest, ToolPastItsBoundIsEndedAndReportedAsTimedOut) {
  const fs::path pid_file = folder_ / "pid.txt";
  ToolCommand command = TestToolCommand({GetParam().mode, pid_file.string()});
  command.SetTimeLimit(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  const ToolRunEnd end = RunWith(GetParam().kind, command);
  EXPECT_EQ(end.result, kToolNoExitCode);
  EXPECT_TRUE(end.timed_out);
  EXPECT_FALSE(end.cancelled);
  EXPECT_EQ(end.time_out_text,
            fs::path(TEST_TOOL).filename().string() + " did not end within 1 s and was stopped.");
  // Hang guard only: the stand-in sleeps 60 s when nothing ends it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
  // (A tool ended before it wrote its id is gone as well.)
  if (const std::string pid = ReadFile(pid_file); !pid.empty()) {
    EXPECT_NE(kill(static_cast<pid_t>(std::stol(pid)), 0), 0) << "the tool still runs";
  }
  const ToolRunEnd next = RunWith(GetParam().kind, TestToolCommand({"exit", "-3"}));
  EXPECT_EQ(next.result, -3);
  EXPECT_FALSE(next.timed_out);
  EXPECT_EQ(next.time_out_text, "");
}

// Cancel (from another thread, as the Cancel button's) ends a running tool at once, even one that
// ignores SIGTERM; the run is told apart from a time-out, and a flag raised before the run
// starts no tool at all.
TEST_P(ToolTimeOutTest, CancelledToolIsEndedAndReportedAsCancelled) {
  const fs::path pid_file = folder_ / "pid.txt";
  CancelFlag cancel;
  ToolCommand command = TestToolCommand({GetParam().mode, pid_file.string()});
  command.SetCancelFlag(&cancel);
  std::thread canceller([&] {
    // Once the tool runs: its id is written before it sleeps.
    while (ReadFile(pid_file).empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.Cancel();
  });
  const ToolRunEnd end = RunWith(GetParam().kind, command);
  canceller.join();
  EXPECT_EQ(end.result, kToolNoExitCode);
  EXPECT_TRUE(end.cancelled);
  EXPECT_FALSE(end.timed_out);
  EXPECT_NE(kill(static_cast<pid_t>(std::stol(ReadFile(pid_file))), 0), 0) << "the tool still runs";

  const fs::path args_file = folder_ / "args.bin";
  ToolCommand later = TestToolCommand({"args", args_file.string()});
  later.SetCancelFlag(&cancel);
  const ToolRunEnd refused = RunWith(GetParam().kind, later);
  EXPECT_EQ(refused.result, kToolNoExitCode);
  EXPECT_TRUE(refused.cancelled);
  EXPECT_FALSE(fs::exists(args_file)) << "a cancelled run started its tool";
}

// Catches a tool's own child left running when the tool is ended at its bound: the whole
// process group goes.
TEST_P(RunnerKindTest, ToolEndedAtItsBoundTakesWhatItStartedAlong) {
  const std::string marker = "59." + std::to_string(getpid());
  ToolCommand command;
  command.AddQuotedPath("/bin/sh");
  command.AddWord("-c", true);
  command.AddWord("sleep " + marker + " & wait", true);
  command.SetTimeLimit(std::chrono::milliseconds(300));
  const ToolRunEnd end = RunWith(GetParam(), command);
  EXPECT_EQ(end.result, kToolNoExitCode);
  EXPECT_TRUE(end.timed_out);
  std::vector<std::string> left = testing::LiveProcessesNaming(marker);
  for (int round = 0; round < 50 && !left.empty(); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    left = testing::LiveProcessesNaming(marker);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolTimeOutTest,
    ::testing::Values(TimeOutCase{"ProcessEndsOnTerminate", RunnerKind::kProcess, "hang"},
                      TimeOutCase{"ProcessIgnoresTerminate", RunnerKind::kProcess, "stubborn"},
                      TimeOutCase{"BlockingEndsOnTerminate", RunnerKind::kBlocking, "hang"},
                      TimeOutCase{"BlockingIgnoresTerminate", RunnerKind::kBlocking, "stubborn"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Runners, RunnerKindTest,
                         ::testing::Values(RunnerKind::kProcess, RunnerKind::kBlocking),
                         [](const auto& info) { return KindName(info.param); });

TEST(ToolTimeLimitTest, EveryRunHasABound) {
  ToolCommand command;
  EXPECT_EQ(command.TimeLimit(), kDefaultToolTimeLimit);
  command.SetTimeLimit(std::chrono::milliseconds(0));
  EXPECT_EQ(command.TimeLimit(), kDefaultToolTimeLimit);
  command.SetTimeLimit(std::chrono::seconds(5));
  EXPECT_EQ(command.TimeLimit(), std::chrono::seconds(5));
}

// Catches a channel that never reaches the tool, loses the last count when the tool ends,
// passes malformed lines on as counts, or shows up in the command line text.
TEST_F(ToolRunnerTest, ProgressChannelCountsAndNotesArriveAsTheToolWritesThem) {
  ToolCommand command = TestToolCommand(
      {"progress", "0/300", "chip eVOX21", "100/300", "400/300", "200/300", "300/300"});
  const std::string text = command.Text();
  command.AddProgressChannel("--progress-fd");
  EXPECT_EQ(command.Text(), text);
  const Told told = RunToEnd(runner_, command);
  EXPECT_EQ(told.end.result, 0);
  EXPECT_TRUE(told.started);
  ASSERT_FALSE(told.counts.empty());
  EXPECT_EQ(told.counts.back(), std::make_pair(uint64_t{300}, uint64_t{300}));
  for (const auto& [done, total] : told.counts) {
    EXPECT_EQ(total, 300u);
    EXPECT_LE(done, total);
  }
  // The stand-in writes 30 ms apart: counts come while it runs, not all at its end.
  EXPECT_GE(told.counts.size(), 2u);
  EXPECT_EQ(told.notes, (std::vector<std::string>{"chip eVOX21", "400/300"}));
  EXPECT_EQ(told.end.notes, told.notes);
}

// Output is captured only when asked for, and no more of it than the limit.
TEST_F(ToolRunnerTest, CapturedOutputIsHandedBackWithinItsLimit) {
  ToolCommand command = TestToolCommand({"say", "hello"});
  command.CaptureOutput(64);
  EXPECT_EQ(RunToEnd(runner_, command).end.output, "hello\n");
  command.CaptureOutput(3);
  EXPECT_EQ(RunToEnd(runner_, command).end.output, "hel");
  EXPECT_EQ(RunToEnd(runner_, TestToolCommand({"say", "hello"})).end.output, "");
}

// Runs overlap: one per writer box, each told its own end; cancelling one leaves the others.
TEST_F(ToolRunnerTest, OverlappingRunsEndOnTheirOwn) {
  QEventLoop loop;
  std::map<ToolRunId, ToolRunEnd> ends;
  const auto started_at = std::chrono::steady_clock::now();
  std::vector<ToolRunId> ids;
  for (const ToolCommand& command :
       {TestToolCommand({"exit", "-3"}), TestToolCommand({"sleep", "300"}),
        TestToolCommand({"exit", "-6"})}) {
    ids.push_back(runner_.Start(command, OnFinished([&, i = ids.size()](const ToolRunEnd& end) {
                                  ends[i] = end;
                                  if (ends.size() == 4)
                                    loop.quit();
                                })));
  }
  ToolCommand hanging = TestToolCommand({"hang", (folder_ / "pid.txt").string()});
  const ToolRunId cancelled = runner_.Start(hanging, OnFinished([&](const ToolRunEnd& end) {
                                              ends[3] = end;
                                              if (ends.size() == 4)
                                                loop.quit();
                                            }));
  EXPECT_EQ(runner_.Running(), 4u);
  QTimer::singleShot(100, [&] { runner_.Cancel(cancelled); });
  loop.exec();
  EXPECT_EQ(ends[0].result, -3);
  EXPECT_EQ(ends[1].result, 0);
  EXPECT_EQ(ends[2].result, -6);
  EXPECT_TRUE(ends[3].cancelled);
  EXPECT_EQ(runner_.Running(), 0u);
  // Side by side, not one after the other: the hanging tool sleeps 60 s when not ended.
  EXPECT_LT(std::chrono::steady_clock::now() - started_at, std::chrono::seconds(30));
}

// The user interface stays alive and the thread sleeps while a tool runs: no wait, no spin.
TEST_F(ToolRunnerTest, ThreadHandlesEventsAndDoesNotSpinWhileToolRuns) {
  bool timer_fired = false;
  QTimer::singleShot(20, [&] { timer_fired = true; });
  const double before = ThreadCpuMilliseconds();
  EXPECT_EQ(RunToEnd(runner_, TestToolCommand({"sleep", "500"})).end.result, 0);
  EXPECT_TRUE(timer_fired);
  EXPECT_LT(ThreadCpuMilliseconds() - before, 100.0);
}

}  // namespace
}  // namespace workbench
