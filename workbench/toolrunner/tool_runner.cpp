#include "toolrunner/tool_runner.h"

#include "toolrunner/main_thread_wait.h"
#include "toolrunner/tool_process.h"

#include <memory>
#include <system_error>
#include <thread>

namespace workbench {

ToolRunner::ToolRunner(ToolRunOptions options) : options_(std::move(options)) {}

ToolRunner::~ToolRunner() = default;

int32_t ToolRunner::RunAndWait(const ToolCommand& command, const PacingStep& pacing) {
  if (running_)
    return kToolNotStarted;
  running_ = true;
  tool_command_line_ = command.Text();
  program_ = command.Arguments().empty() ? "" : command.Arguments().front();
  time_limit_ = command.TimeLimit();
  ToolResult.store(kToolRunning);
  timed_out_.store(false);

  if (options_.debug_mode && options_.show_command_line)
    options_.show_command_line(tool_command_line_);

  ToolConsole console;
  console.visible = options_.debug_mode;
  if (options_.debug_mode)
    console.output_path = options_.debug_output_path;

  auto wait = std::make_shared<MainThreadWait>();
  std::thread worker;
  try {
    worker = std::thread(
        [this, wait, arguments = command.Arguments(), console, limit = command.TimeLimit()] {
          const ToolProcessEnd end = RunToolProcess(arguments, console, limit);
          timed_out_.store(end.timed_out);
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
  const std::string name = program_.substr(program_.find_last_of('/') + 1);
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(time_limit_).count();
  return name + " did not end within " + std::to_string(seconds) + " s and was stopped.";
}

}  // namespace workbench
