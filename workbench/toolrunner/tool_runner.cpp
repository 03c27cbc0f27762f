/*
 * Runs a tool on a worker thread while the calling thread loops in rounds that wait, read progress
 * and step the pacing. The two threads meet in the atomic `ToolResult`: it is set to kToolRunning
 * before the worker starts, and the loop goes on while it holds that value. A command with a
 * progress option also gets a pipe, whose read end stays here and whose write end goes to the
 * tool.
 */
#include "toolrunner/tool_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <system_error>
#include <thread>

#include "toolrunner/cancel_flag.h"
#include "toolrunner/main_thread_wait.h"
#include "toolrunner/progress_reader.h"
#include "toolrunner/tool_process.h"

namespace workbench {

ToolRunner::ToolRunner(ToolRunOptions options) : options_(std::move(options)) {}

ToolRunner::~ToolRunner() = default;

namespace {

// Both ends of a progress channel, closed when the run is over.
class ProgressPipe {
 public:
  // When the pipe is not wanted or cannot be made, both ends stay -1, so Open() is false and the
  // tool is started with its plain arguments.
  explicit ProgressPipe(bool wanted) {
    int fds[2];
    if (!wanted || pipe2(fds, O_CLOEXEC) != 0)
      return;
    reader_ = fds[0];
    writer_ = fds[1];
    // Report() runs in each round, also when the tool has written nothing; a read that blocks
    // would hold up the waiting thread.
    fcntl(reader_, F_SETFL, O_NONBLOCK);
  }
  ~ProgressPipe() {
    if (reader_ >= 0)
      close(reader_);
    CloseWriter();
  }
  ProgressPipe(const ProgressPipe&) = delete;
  ProgressPipe& operator=(const ProgressPipe&) = delete;

  bool Open() const { return reader_ >= 0; }
  int Writer() const { return writer_; }
  // Only once the worker has started the tool, which then holds its own copy.
  void CloseWriter() {
    if (writer_ >= 0)
      close(writer_);
    // The destructor calls this again. Without the reset it would close the same number twice, by
    // then perhaps another open descriptor.
    writer_ = -1;
  }
  void Report(const ProgressCounter& progress) {
    if (reader_ < 0)
      return;
    // Drained even without a `progress` callback, because `lines_` also gathers the notes.
    if (const auto counts = DrainProgress(reader_, lines_); counts && progress)
      progress(counts->done, counts->total);
  }
  const std::vector<std::string>& Notes() const { return lines_.Notes(); }

 private:
  int reader_ = -1;
  int writer_ = -1;
  ProgressLines lines_;
};

// The command's arguments with the progress option and descriptor after the program.
std::vector<std::string> ArgumentsWithChannel(const ToolCommand& command) {
  std::vector<std::string> arguments = command.Arguments();
  if (arguments.empty())
    return arguments;
  // With the option "--progress", {"/bin/tool", "a.dat"} becomes {"/bin/tool", "--progress", "3",
  // "a.dat"}. The empty case returned above, as begin() + 1 would lie past the end.
  arguments.insert(arguments.begin() + 1,
                   {command.ProgressOption(), std::to_string(kProgressChannelFd)});
  return arguments;
}

}  // namespace

int32_t ToolRunner::RunAndWait(const ToolCommand& command, const PacingStep& pacing,
                               const ProgressCounter& progress) {
  // Must come before the resets below, since those fields belong to the run in progress. A plain
  // bool is enough: the worker never touches it.
  if (running_)
    return kToolNotStarted;
  running_ = true;
  tool_command_line_ = command.Text();
  program_ = command.Arguments().empty() ? "" : command.Arguments().front();
  time_limit_ = command.TimeLimit();
  ToolResult.store(kToolRunning);
  timed_out_.store(false);
  cancelled_.store(false);
  channel_notes_.clear();
  if (command.Cancellation() != nullptr && command.Cancellation()->Cancelled()) {
    cancelled_.store(true);
    ToolResult.store(kToolNoExitCode);
    running_ = false;
    return kToolNoExitCode;
  }

  if (options_.debug_mode && options_.show_command_line)
    options_.show_command_line(tool_command_line_);

  ToolConsole console;
  console.visible = options_.debug_mode;
  if (options_.debug_mode)
    console.output_path = options_.debug_output_path;
  // A channel that cannot be had leaves the tool as it always ran, with the paced progress.
  ProgressPipe channel(!command.ProgressOption().empty());
  console.progress_fd = channel.Writer();
  std::vector<std::string> arguments =
      channel.Open() ? ArgumentsWithChannel(command) : command.Arguments();

  auto wait = std::make_shared<MainThreadWait>();
  std::thread worker;
  try {
    // Capturing `this` holds because the worker is joined before this method returns. `console` is
    // a copy, but its descriptor is only a number, so `channel` must stay open meanwhile.
    worker = std::thread([this, wait, arguments = std::move(arguments), console,
                          limit = command.TimeLimit(), cancel = command.Cancellation()] {
      const ToolProcessEnd end = RunToolProcess(arguments, console, limit, cancel);
      timed_out_.store(end.timed_out);
      cancelled_.store(end.cancelled);
      // Stored after both flags, so a waiting thread that sees the result also sees why the tool
      // ended; the wake-up comes last, so the loop finds the result already there.
      ToolResult.store(end.result);
      wait->Wake();
    });
  } catch (const std::system_error&) {
    // No thread, no tool.
    ToolResult.store(kToolNotStarted);
    running_ = false;
    return kToolNotStarted;
  }

  while (ToolResult.load() == kToolRunning) {
    wait->WaitRound(pacing.interval);
    channel.Report(progress);
    if (pacing.interval.count() > 0 && pacing.step)
      pacing.step();
  }
  // Joined before the write end is closed, because the worker needs that descriptor to start the
  // tool. The last Report() then picks up lines written after the final round.
  worker.join();
  channel.CloseWriter();
  channel.Report(progress);
  channel_notes_ = channel.Notes();
  running_ = false;
  return ToolResult.load();
}

std::string ToolRunner::TimeOutText() const {
  if (!TimedOut())
    return "";
  // Without a '/' find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  const std::string name = program_.substr(program_.find_last_of('/') + 1);
  // Rounded up: a limit of 73200 ms reads as 74 s, and one of 300 ms as 1 s rather than 0.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(time_limit_).count();
  return name + " did not end within " + std::to_string(seconds) + " s and was stopped.";
}

}  // namespace workbench
