// Starting one tool process and waiting for it (POSIX). Internal to the tool runner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace workbench {

struct ToolConsole {
  bool visible = false;     // share the workbench's console instead of the null device
  std::string output_path;  // visible only: append output here instead, when not empty
  int progress_fd = -1;     // given to the tool as kProgressChannelFd when not -1
  int output_fd = -1;       // when not -1: the tool's standard output (its errors are dropped)
};

class CancelFlag;

struct ToolProcessEnd {
  int32_t result = 0;      // as ToolExitCodeOfStatus gives it, or kToolNotStarted
  bool timed_out = false;  // ended by the runner after `time_limit`
  bool cancelled = false;  // ended by the runner because `cancel` was raised
};

// Starts arguments[0] with `arguments` (no shell, no search of PATH) in a process group of its
// own that ends with the workbench (tool_lifetime.h); the child's id, or -1 when it could not be
// started. The caller registers its group (ToolGroup), and forgets it before it reaps the child.
pid_t StartToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console);

enum class ToolState { kRunning, kEnded, kUnknown };
// How a started tool stands, without reaping it; kUnknown when it cannot be waited for.
ToolState ToolStateOf(pid_t child);

// A descriptor that becomes readable when `child` ends; -1 where the kernel has none.
int OpenProcessDescriptor(pid_t child);

// Sends `signal_number` to a started tool that has not been reaped, and to whatever it started
// (its process group).
void SignalTool(pid_t child, int signal_number);

// Starts arguments[0] with `arguments` (no shell, no search of PATH) and waits for it. A tool
// still running after `time_limit` gets SIGTERM, and SIGKILL when it has not ended
// kToolTerminateGrace later; so does a tool whose `cancel` (when given) is raised, at once.
ToolProcessEnd RunToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console,
                              std::chrono::milliseconds time_limit,
                              const CancelFlag* cancel = nullptr);

}  // namespace workbench
