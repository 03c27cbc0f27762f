#include "tool_process.h"

#include "process_run.h"

namespace writer::testing_support {

ToolRun RunVoxwriterProcess(const std::vector<std::string>& arguments,
                            const ToolRunOptions& options) {
  std::vector<std::string> command = {std::string(KIT_BIN_DIR) + "/voxwriter"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  toolio_testing::ProcessOptions process;
  process.time_limit = std::chrono::seconds(options.time_limit_seconds);
  process.unprivileged = options.unprivileged;
  const toolio_testing::ProcessRun run = toolio_testing::RunProcess(command, process);
  return {run.exit_code, run.output, run.timed_out, run.seconds};
}

}  // namespace writer::testing_support
