/*
 * Runs one tool to its end on the calling thread. RunAndWait passes the command and debug console
 * settings to RunToolProcess and keeps the outcome in last_, which the accessors read until the
 * next run.
 */
#include "toolrunner/blocking_tool_runner.h"

#include "toolrunner/cancel_flag.h"
#include "toolrunner/tool_process.h"

namespace workbench {

int32_t BlockingToolRunner::RunAndWait(const ToolCommand& command) {
  tool_command_line_ = command.Text();
  // Cleared first, so a run refused below doesn't still show the previous run's time-out flag or
  // text.
  last_ = ToolRunEnd{};
  if (command.Cancellation() != nullptr && command.Cancellation()->Cancelled()) {
    last_.cancelled = true;
    last_.result = kToolNoExitCode;
    return last_.result;
  }
  if (options_.debug_mode && options_.show_command_line && !command.CommandLineShown())
    options_.show_command_line(tool_command_line_);
  ToolConsole console;
  console.visible = options_.debug_mode;
  if (options_.debug_mode)
    console.output_path = options_.debug_output_path;
  const ToolProcessEnd end =
      RunToolProcess(command.Arguments(), console, command.TimeLimit(), command.Cancellation());
  last_.result = end.result;
  last_.timed_out = end.timed_out;
  last_.cancelled = end.cancelled;
  if (end.timed_out)
    last_.time_out_text = ToolTimeOutText(command);
  return last_.result;
}

}  // namespace workbench
