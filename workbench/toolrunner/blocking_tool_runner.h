// The tool run of a worker thread (a compile, a headless build): starts one console tool of the
// kit and blocks the calling thread until it ends, under the contract of a run in
// toolrunner/tool_runner.h. Never on the thread of the user interface, which starts its tools
// through a ToolRunner. Progress channels and captured output are not read here.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "toolrunner/tool_command.h"

namespace workbench {

class BlockingToolRunner {
 public:
  explicit BlockingToolRunner(ToolRunOptions options = {}) : options_(std::move(options)) {}

  // Runs `command` and returns its result when the tool has ended.
  int32_t RunAndWait(const ToolCommand& command);

  const std::string& ToolCommandLine() const { return tool_command_line_; }
  // Whether the last run was ended because it reached its time limit.
  bool TimedOut() const { return last_.timed_out; }
  // Whether the last run was ended (or not started) because its command's flag was raised.
  bool Cancelled() const { return last_.cancelled; }
  // ToolRunEnd::time_out_text of the last run.
  const std::string& TimeOutText() const { return last_.time_out_text; }
  const ToolRunOptions& Options() const { return options_; }
  // Points debug output at another file from the next run on.
  void SetDebugOutputPath(std::string path) { options_.debug_output_path = std::move(path); }

 private:
  ToolRunOptions options_;
  std::string tool_command_line_;
  ToolRunEnd last_;
};

}  // namespace workbench
