#include "toolrunner/tool_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include "toolrunner/cancel_flag.h"
#include "toolrunner/tool_lifetime.h"
#include "toolrunner/tool_runner.h"

extern char** environ;

namespace workbench {

namespace {

// The child's side of the start, between fork and exec: only async-signal-safe calls. Returns
// the errno that kept the tool from starting; never returns when it starts.
int ExecTool(char* const argv[], const ToolConsole& console, pid_t parent) {
  PrepareToolChild(parent);
  // Before the progress channel takes its number, which the output's descriptor may hold.
  if (console.output_fd >= 0) {
    // Captured output: standard output to the caller's pipe, no input, errors dropped.
    const int null_input = open("/dev/null", O_RDONLY);
    const int null_output = open("/dev/null", O_WRONLY);
    if (null_input < 0 || null_output < 0 || dup2(null_input, 0) < 0 ||
        dup2(console.output_fd, 1) < 0 || dup2(null_output, 2) < 0)
      return errno;
  }
  int first_private = kProgressChannelFd;
  if (console.progress_fd >= 0) {
    if (console.progress_fd == kProgressChannelFd) {
      if (fcntl(kProgressChannelFd, F_SETFD, 0) != 0)
        return errno;
    } else if (dup2(console.progress_fd, kProgressChannelFd) < 0) {
      return errno;
    }
    first_private = kProgressChannelFd + 1;
  }
  if (console.output_fd < 0 && !console.visible) {
    // A hidden console: nothing to read, nothing shown.
    for (int fd = 0; fd <= 2; ++fd) {
      const int null_device = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_device < 0 || dup2(null_device, fd) < 0)
        return errno;
      if (null_device > 2)
        close(null_device);
    }
  } else if (console.output_fd < 0 && !console.output_path.empty()) {
    const int output = open(console.output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (output < 0 || dup2(output, 1) < 0 || dup2(1, 2) < 0)
      return errno;
    if (output > 2)
      close(output);
  }
  // Handles of the workbench are not inherited.
  if (syscall(SYS_close_range, first_private, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    rlimit limit{};
    const rlim_t last =
        getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? limit.rlim_cur : 65536;
    for (int fd = first_private; static_cast<rlim_t>(fd) < last; ++fd)
      fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  execve(argv[0], argv, environ);
  return errno;
}

// Starts the tool in a process group of its own; -1 when it could not be started. Its exec
// failure comes back over a close-on-exec pipe.
pid_t StartTool(char* const argv[], const ToolConsole& console) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return -1;
  // Above the descriptors the child sets up, so none of them replaces it.
  if (report[1] <= kProgressChannelFd) {
    const int moved = fcntl(report[1], F_DUPFD_CLOEXEC, kProgressChannelFd + 1);
    close(report[1]);
    report[1] = moved;
  }
  const pid_t parent = getpid();
  const pid_t child = report[1] < 0 ? -1 : fork();
  if (child == 0) {
    close(report[0]);
    const int error = ExecTool(argv, console, parent);
    while (write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  if (report[1] >= 0)
    close(report[1]);
  if (child < 0) {
    close(report[0]);
    return -1;
  }
  // Also here, so the group exists before the parent can signal it.
  setpgid(child, child);
  int error = 0;
  ssize_t got = 0;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == 0)
    return child;
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

using Clock = std::chrono::steady_clock;

enum class ChildWait { kEnded, kStillRunning, kCancelled, kFailed };

// Waits until the child ends (it is left unreaped), `deadline` passes or `cancel` (when given)
// is raised. With a process descriptor the thread sleeps in poll(); without one (an old
// kernel) it looks every 20 ms.
ChildWait WaitUntil(pid_t child, int pidfd, Clock::time_point deadline,
                    const CancelFlag* cancel = nullptr) {
  for (;;) {
    const ToolState state = ToolStateOf(child);
    if (state == ToolState::kEnded)
      return ChildWait::kEnded;
    if (state == ToolState::kUnknown)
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

// The child is only reaped here, after its group was forgotten, so its pid (the group's
// number) cannot be reused while the group is signalled.
ToolProcessEnd WaitForTool(pid_t child, std::chrono::milliseconds time_limit,
                           const CancelFlag* cancel) {
  ToolGroup group(child);
  const int pidfd = OpenProcessDescriptor(child);
  bool timed_out = false;
  ChildWait wait = WaitUntil(child, pidfd, Clock::now() + time_limit, cancel);
  const bool cancelled = wait == ChildWait::kCancelled;
  if (wait == ChildWait::kStillRunning || cancelled) {
    timed_out = !cancelled;
    SignalTool(child, SIGTERM);
    wait = WaitUntil(child, pidfd, Clock::now() + kToolTerminateGrace);
  }
  if (wait == ChildWait::kStillRunning) {
    SignalTool(child, SIGKILL);
    wait = WaitUntil(child, pidfd, Clock::time_point::max());
  }
  if (pidfd >= 0)
    close(pidfd);
  group.Forget();
  int wait_status = 0;
  if (wait == ChildWait::kEnded) {
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
  }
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

void SignalTool(pid_t child, int signal_number) {
  // The tool leads its own process group: what it started goes with it.
  if (child > 0)
    kill(-child, signal_number);
}

ToolState ToolStateOf(pid_t child) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
      return info.si_pid == child ? ToolState::kEnded : ToolState::kRunning;
    if (errno != EINTR)
      return ToolState::kUnknown;
  }
}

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
  return StartTool(argv.data(), console);
}

ToolProcessEnd RunToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console,
                              std::chrono::milliseconds time_limit, const CancelFlag* cancel) {
  const pid_t child = StartToolProcess(arguments, console);
  if (child < 0)
    return {kToolNotStarted, false};
  return WaitForTool(child, time_limit, cancel);
}

}  // namespace workbench
