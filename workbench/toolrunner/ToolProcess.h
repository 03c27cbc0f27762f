// Starting one tool process and waiting for it (POSIX). Internal to the tool runner.
#ifndef KIT_WORKBENCH_TOOLRUNNER_TOOLPROCESS_H
#define KIT_WORKBENCH_TOOLRUNNER_TOOLPROCESS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct ToolConsole {
  bool visible = false;        // share the workbench's console instead of the null device
  std::string outputPath;      // visible only: append output here instead, when not empty
};

struct ToolProcessEnd {
  int32_t result = 0;      // as ToolExitCodeOfStatus gives it, or kToolNotStarted
  bool timedOut = false;   // ended by the runner after `timeLimit`
};

// Starts arguments[0] with `arguments` (no shell, no search of PATH) and waits for it. A tool
// still running after `timeLimit` gets SIGTERM, and SIGKILL when it has not ended
// kToolTerminateGrace later.
ToolProcessEnd RunToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console,
                              std::chrono::milliseconds timeLimit);

}  // namespace kit

#endif
