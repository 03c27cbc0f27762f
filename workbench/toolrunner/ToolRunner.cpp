/*
 * Runs one tool at a time on a worker thread while the caller waits in rounds. The worker stores
 * the outcome in ToolResult and wakes the waiter, whose loop ends once the value is no longer
 * kToolRunning. The command's program and limit are kept for TimeOutText.
 */
#include "toolrunner/ToolRunner.h"

#include "MainThreadWait.h"
#include "ToolProcess.h"

#include <memory>
#include <system_error>
#include <thread>

namespace kit {

ToolRunner::ToolRunner(ToolRunOptions options) : options_(std::move(options)) {}

ToolRunner::~ToolRunner() = default;

int32_t ToolRunner::RunAndWait(const ToolCommand& command, const PacingStep& pacing) {
  // Reached when a pacing step starts another run; the current run's record stays untouched.
  if (running_)
    return kToolNotStarted;
  running_ = true;
  toolCommandLine_ = command.Text();
  program_ = command.Arguments().empty() ? "" : command.Arguments().front();
  timeLimit_ = command.TimeLimit();
  ToolResult.store(kToolRunning);
  timedOut_.store(false);

  if (options_.debugMode && options_.showCommandLine)
    options_.showCommandLine(toolCommandLine_);

  ToolConsole console;
  console.visible = options_.debugMode;
  if (options_.debugMode)
    console.outputPath = options_.debugOutputPath;

  auto wait = std::make_shared<MainThreadWait>();
  std::thread worker;
  try {
    worker = std::thread([this, wait, arguments = command.Arguments(), console,
                          limit = command.TimeLimit()] {
      const ToolProcessEnd end = RunToolProcess(arguments, console, limit);
      // Stored before ToolResult, so whoever sees the result also sees the matching time-out flag.
      timedOut_.store(end.timedOut);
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
    // The step follows each round, including the one in which the tool ended.
    wait->WaitRound(pacing.interval);
    if (pacing.interval.count() > 0 && pacing.step)
      pacing.step();
  }
  worker.join();
  running_ = false;
  return ToolResult.load();
}

std::string ToolRunner::TimeOutText() const {
  if (!TimedOut())
    return "";
  // Without a '/', npos + 1 wraps to 0 and the whole name is kept.
  const std::string name = program_.substr(program_.find_last_of('/') + 1);
  // Rounds up, so a limit of 1500 ms reads as 2 s and a short one never as 0 s.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(timeLimit_).count();
  return name + " did not end within " + std::to_string(seconds) + " s and was stopped.";
}

}  // namespace kit
