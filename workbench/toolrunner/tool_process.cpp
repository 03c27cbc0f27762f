#include "toolrunner/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include "toolrunner/cancel_flag.h"
#include "toolrunner/tool_runner.h"

extern char** environ;

namespace workbench {

namespace {

// RAII holders for the two posix_spawn attribute objects.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

bool ArrangeConsole(posix_spawn_file_actions_t* actions, const ToolConsole& console) {
  int first_closed = 3;
  // Before the progress channel takes its number, which the output's descriptor may hold.
  if (console.output_fd >= 0) {
    // Captured output: standard output to the caller's pipe, no input, errors dropped.
    if (posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(actions, console.output_fd, 1) != 0 ||
        posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0) != 0)
      return false;
  }
  if (console.progress_fd >= 0) {
    if (posix_spawn_file_actions_adddup2(actions, console.progress_fd, kProgressChannelFd) != 0)
      return false;
    first_closed = kProgressChannelFd + 1;
  }
  if (console.output_fd < 0 && !console.visible) {
    // A hidden console: nothing to read, nothing shown.
    for (int fd = 0; fd <= 2; ++fd) {
      int flags = fd == 0 ? O_RDONLY : O_WRONLY;
      if (posix_spawn_file_actions_addopen(actions, fd, "/dev/null", flags, 0) != 0)
        return false;
    }
  } else if (console.output_fd < 0 && !console.output_path.empty()) {
    const int flags = O_WRONLY | O_CREAT | O_APPEND;
    if (posix_spawn_file_actions_addopen(actions, 1, console.output_path.c_str(), flags, 0644) != 0)
      return false;
    if (posix_spawn_file_actions_adddup2(actions, 1, 2) != 0)
      return false;
  }
  // Handles of the workbench are not inherited.
  return posix_spawn_file_actions_addclosefrom_np(actions, first_closed) == 0;
}

// The tool starts with no blocked signals and default handlers, whatever the workbench's
// threads have set up.
bool ArrangeSignals(posix_spawnattr_t* attributes) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  return posix_spawnattr_setsigmask(attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(attributes, &all) == 0 &&
         posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

using Clock = std::chrono::steady_clock;

enum class ChildWait { kEnded, kStillRunning, kCancelled, kFailed };

// Waits until the child ends (its status in *wait_status), `deadline` passes or `cancel` (when
// given) is raised. With a process descriptor the thread sleeps in poll(); without one (an old
// kernel) it looks every 20 ms.
ChildWait WaitUntil(pid_t child, int pidfd, Clock::time_point deadline, int* wait_status,
                    const CancelFlag* cancel = nullptr) {
  for (;;) {
    const pid_t waited = waitpid(child, wait_status, WNOHANG);
    if (waited == child)
      return ChildWait::kEnded;
    if (waited < 0 && errno != EINTR)
      return ChildWait::kFailed;
    if (cancel != nullptr && cancel->Cancelled())
      return ChildWait::kCancelled;
    const Clock::time_point now = Clock::now();
    if (now >= deadline)
      return ChildWait::kStillRunning;
    // Rounded up, so the last poll does not wake just before the deadline and spin.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    const auto slice = std::min<std::chrono::milliseconds>(remaining, std::chrono::minutes(1));
    const int cancel_fd = cancel != nullptr ? cancel->Descriptor() : -1;
    if (pidfd >= 0) {
      // A flag without a descriptor is looked at every 20 ms.
      const auto round =
          cancel != nullptr && cancel_fd < 0
              ? std::min<std::chrono::milliseconds>(slice, std::chrono::milliseconds(20))
              : slice;
      pollfd ready[2] = {{pidfd, POLLIN, 0}, {cancel_fd, POLLIN, 0}};
      poll(ready, cancel_fd >= 0 ? 2 : 1, static_cast<int>(round.count()));
    } else {
      std::this_thread::sleep_for(
          std::min<std::chrono::milliseconds>(slice, std::chrono::milliseconds(20)));
    }
  }
}

// The child is only reaped here, so its pid cannot be reused while it is signalled.
ToolProcessEnd WaitForTool(pid_t child, std::chrono::milliseconds time_limit,
                           const CancelFlag* cancel) {
  const int pidfd = OpenProcessDescriptor(child);
  int wait_status = 0;
  bool timed_out = false;
  ChildWait wait = WaitUntil(child, pidfd, Clock::now() + time_limit, &wait_status, cancel);
  const bool cancelled = wait == ChildWait::kCancelled;
  if (wait == ChildWait::kStillRunning || cancelled) {
    timed_out = !cancelled;
    SignalTool(child, SIGTERM);
    wait = WaitUntil(child, pidfd, Clock::now() + kToolTerminateGrace, &wait_status);
  }
  if (wait == ChildWait::kStillRunning) {
    SignalTool(child, SIGKILL);
    wait = WaitUntil(child, pidfd, Clock::time_point::max(), &wait_status);
  }
  if (pidfd >= 0)
    close(pidfd);
  // A tool that was ended has no exit code of its own, whatever it returned on SIGTERM.
  if (timed_out || cancelled || wait != ChildWait::kEnded)
    return {kToolNoExitCode, timed_out, cancelled};
  return {ToolExitCodeOfStatus(wait_status), false, false};
}

}  // namespace

int OpenProcessDescriptor(pid_t child) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
  (void)child;
  return -1;
#endif
}

void SignalTool(pid_t child, int signal_number) { kill(child, signal_number); }

int32_t ToolExitCodeOfStatus(int wait_status) {
  if (!WIFEXITED(wait_status))
    return kToolNoExitCode;
  const int status = WEXITSTATUS(wait_status);
  return status >= 128 ? status - 256 : status;
}

pid_t StartToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console) {
  if (arguments.empty() || arguments.front().empty())
    return -1;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  SpawnAttributes attributes;
  if (!ArrangeConsole(&actions.actions, console) || !ArrangeSignals(&attributes.attributes))
    return -1;

  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions.actions, &attributes.attributes, argv.data(),
                  environ) != 0)
    return -1;
  return child;
}

ToolProcessEnd RunToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console,
                              std::chrono::milliseconds time_limit, const CancelFlag* cancel) {
  const pid_t child = StartToolProcess(arguments, console);
  if (child < 0)
    return {kToolNotStarted, false};
  return WaitForTool(child, time_limit, cancel);
}

}  // namespace workbench
