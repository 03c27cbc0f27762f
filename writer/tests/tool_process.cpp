/*
 * Forks the tool with both output streams on one pipe, reads until end of file or the deadline,
 * then reaps the child and turns its wait status into a ToolRun. Reading comes before waitpid, so
 * a child with much output cannot block forever on a full pipe.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace writer::testing_support {
namespace {

constexpr uid_t kNobody = 65534;

[[noreturn]] void ExecTool(const std::vector<std::string>& arguments, int output_fd,
                           bool unprivileged) {
  // dup2 copies lack the close-on-exec flag, so they survive execv while the pipe's own
  // descriptors close.
  dup2(output_fd, STDOUT_FILENO);
  dup2(output_fd, STDERR_FILENO);
  // The group must change first: after setuid the process lacks the right to do it.
  if (unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
    _exit(120);
  const std::string program = std::string(KIT_BIN_DIR) + "/voxwriter";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ToolRun RunVoxwriterProcess(const std::vector<std::string>& arguments,
                            const ToolRunOptions& options) {
  ToolRun run;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0)
    return {-100, "pipe failed", false, 0};
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0)
    ExecTool(arguments, pipe_fds[1], options.unprivileged);
  // While the parent held this write end, read would never report end of file.
  close(pipe_fds[1]);
  const auto deadline = started + std::chrono::seconds(options.time_limit_seconds);
  char buffer[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd poll_fd{pipe_fds[0], POLLIN, 0};
    if (poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0)
      continue;
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    run.output.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    // An exit status keeps only 8 bits: -4 arrives as 252, and 252 - 256 restores -4.
    run.exit_code = code >= 128 ? code - 256 : code;
  } else {
    // Ended by a signal, including the SIGKILL sent at the deadline.
    run.exit_code = 98;
  }
  return run;
}

}  // namespace writer::testing_support
