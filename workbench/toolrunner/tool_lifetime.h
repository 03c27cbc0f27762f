// What keeps a tool from outliving the workbench: each tool leads a process group of its own,
// the kernel ends it when the thread that started it ends (the workbench killed by any
// signal), and the workbench ends the groups it registered on SIGTERM, SIGINT, SIGHUP and on
// its own exit, before it removes its temporary files and folders (toolio/signal_cleanup.h).
#pragma once

#include <sys/types.h>

namespace workbench {

// Once, at the program's start, before any thread: the signal clean-up of the console tools
// plus the ending of the tools' groups at exit.
void InstallToolCleanup();

// In the child between fork and exec (async-signal-safe): its own process group, SIGKILL when
// its parent thread ends (at once when `parent` is no longer its parent), default signal
// handling and an empty signal mask. SIGTTIN and SIGTTOU are ignored, so a tool sharing a
// terminal from its own group reads end of input instead of being stopped.
void PrepareToolChild(pid_t parent);

// A started tool's group, registered for ending on a signal or at exit while it lives. Forget()
// once the tool has ended and before it is reaped.
class ToolGroup {
 public:
  explicit ToolGroup(pid_t leader);
  ~ToolGroup() { Forget(); }
  ToolGroup(const ToolGroup&) = delete;
  ToolGroup& operator=(const ToolGroup&) = delete;

  void Forget();

 private:
  int slot_ = -1;
};

}  // namespace workbench
