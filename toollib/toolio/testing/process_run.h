// Test helper: runs a built program of the kit as a child process, the one way the tests of the
// tools and the workbench start one. Standard input is the null device; standard output and
// error are collected together; a progress channel, when asked for, is a pipe at the given
// descriptor. A run past its time limit is killed and says so.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace toolio_testing {

struct ProcessOptions {
  std::chrono::milliseconds time_limit{60000};
  bool unprivileged = false;  // drop root (to nobody) so file permissions apply
  int channel_fd = -1;        // >= 0: a pipe at this descriptor, read into ProcessRun::channel
  // Variables set (a value) or removed (nullopt) for the child only.
  std::map<std::string, std::optional<std::string>> environment;
};

struct ProcessRun {
  int exit_code = 0;    // the specified negative codes come back negative; 98 without one
  bool exited = false;  // ended by itself with an exit code
  bool timed_out = false;
  std::string output;   // standard output and standard error
  std::string channel;  // what the program wrote to its channel
  double seconds = 0;
};

namespace process_detail {

[[noreturn]] inline void Exec(const std::vector<std::string>& arguments, int output_fd,
                              int channel_writer, const ProcessOptions& options) {
  constexpr uid_t kNobody = 65534;
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  dup2(output_fd, STDOUT_FILENO);
  dup2(output_fd, STDERR_FILENO);
  if (channel_writer >= 0)
    dup2(channel_writer, options.channel_fd);
  for (const auto& [name, value] : options.environment) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  if (options.unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
    _exit(120);
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads what `fd` holds now into `into`; false at its end.
inline bool ReadSome(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got <= 0)
    return false;
  into.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace process_detail

// Starts the program with its input and output on the null device and returns at once: the
// child's id (the caller reaps it), or -1.
inline pid_t StartProcess(const std::vector<std::string>& arguments) {
  if (arguments.empty())
    return -1;
  const pid_t pid = fork();
  if (pid == 0)
    process_detail::Exec(arguments, open("/dev/null", O_WRONLY), -1, ProcessOptions{});
  return pid;
}

// `arguments` begins with the program's path.
inline ProcessRun RunProcess(const std::vector<std::string>& arguments,
                             const ProcessOptions& options = {}) {
  ProcessRun run;
  int output[2];
  int channel[2] = {-1, -1};
  if (arguments.empty() || pipe2(output, O_CLOEXEC) != 0)
    return {-100, false, false, "pipe failed", "", 0};
  if (options.channel_fd >= 0 && pipe2(channel, O_CLOEXEC) != 0)
    return {-100, false, false, "pipe failed", "", 0};
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0)
    process_detail::Exec(arguments, output[1], channel[1], options);
  close(output[1]);
  if (channel[1] >= 0)
    close(channel[1]);
  const auto deadline = started + options.time_limit;
  pollfd ends[2] = {{output[0], POLLIN, 0}, {channel[0], POLLIN, 0}};
  while (ends[0].fd >= 0 || ends[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(ends, 2, static_cast<int>(left.count())) <= 0)
      continue;
    for (pollfd& end : ends) {
      if (end.fd >= 0 && end.revents != 0 &&
          !process_detail::ReadSome(end.fd, end.fd == output[0] ? run.output : run.channel))
        end.fd = -1;
    }
  }
  close(output[0]);
  if (channel[0] >= 0)
    close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.exited = WIFEXITED(status);
  if (run.exited) {
    const int code = WEXITSTATUS(status);
    run.exit_code = code >= 128 ? code - 256 : code;
  } else {
    run.exit_code = 98;
  }
  return run;
}

}  // namespace toolio_testing
