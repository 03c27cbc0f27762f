/*
 * Ties tools to the workbench from both sides: the parent registers their groups for ending, while
 * the child prepares itself before exec.
 */
#include "toolrunner/tool_lifetime.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

#include "toolio/signal_cleanup.h"

namespace workbench {

void InstallToolCleanup() {
  toolio::RemoveTemporariesOnSignals();
  std::atexit(toolio::EndChildGroups);
}

void PrepareToolChild(pid_t parent) {
  // StartTool makes the same call in the parent; whichever runs first creates the group.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the request was made.
  if (getppid() != parent)
    _exit(127);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // Ignored signals and the mask would survive exec, so both are reset here.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP)
      continue;
    action.sa_handler = signal_number == SIGTTIN || signal_number == SIGTTOU ? SIG_IGN : SIG_DFL;
    sigaction(signal_number, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

ToolGroup::ToolGroup(pid_t leader) : slot_(toolio::RegisterChildGroup(leader)) {}

void ToolGroup::Forget() {
  toolio::ForgetChildGroup(slot_);
  // The destructor calls Forget again and then passes -1, not the released slot.
  slot_ = -1;
}

}  // namespace workbench
