#include "toolrunner/tool_process.h"

#include "toolrunner/tool_runner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
  if (!console.visible) {
    // A hidden console: nothing to read, nothing shown.
    for (int fd = 0; fd <= 2; ++fd) {
      int flags = fd == 0 ? O_RDONLY : O_WRONLY;
      if (posix_spawn_file_actions_addopen(actions, fd, "/dev/null", flags, 0) != 0)
        return false;
    }
  } else if (!console.output_path.empty()) {
    const int flags = O_WRONLY | O_CREAT | O_APPEND;
    if (posix_spawn_file_actions_addopen(actions, 1, console.output_path.c_str(), flags, 0644) != 0)
      return false;
    if (posix_spawn_file_actions_adddup2(actions, 1, 2) != 0)
      return false;
  }
  // Handles of the workbench are not inherited.
  return posix_spawn_file_actions_addclosefrom_np(actions, 3) == 0;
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

}  // namespace

int32_t ToolExitCodeOfStatus(int wait_status) {
  if (!WIFEXITED(wait_status))
    return kToolNoExitCode;
  const int status = WEXITSTATUS(wait_status);
  return status >= 128 ? status - 256 : status;
}

int32_t RunToolProcess(const std::vector<std::string>& arguments, const ToolConsole& console) {
  if (arguments.empty() || arguments.front().empty())
    return kToolNotStarted;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  SpawnAttributes attributes;
  if (!ArrangeConsole(&actions.actions, console) || !ArrangeSignals(&attributes.attributes))
    return kToolNotStarted;

  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions.actions, &attributes.attributes, argv.data(),
                  environ) != 0)
    return kToolNotStarted;

  int wait_status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child)
    return kToolNoExitCode;
  return ToolExitCodeOfStatus(wait_status);
}

}  // namespace workbench
