// Starting one tool process and waiting for it (POSIX). Internal to the tool runner.
#ifndef KIT_WORKBENCH_TOOLRUNNER_TOOLPROCESS_H
#define KIT_WORKBENCH_TOOLRUNNER_TOOLPROCESS_H

#include <cstdint>
#include <string>
#include <vector>

namespace workbench {

struct ToolConsole {
  bool visible = false;        // share the workbench's console instead of the null device
  std::string output_path;      // visible only: append output here instead, when not empty
};

// Starts arguments[0] with `arguments` (no shell, no search of PATH), waits for it without a
// time limit and returns its exit code as ToolExitCodeOfStatus gives it, or kToolNotStarted.
int32_t RunToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console);

}  // namespace workbench

#endif
