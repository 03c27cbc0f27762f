// Temporary files that go with the process when SIGTERM, SIGINT or SIGHUP ends it, as they go
// on any failure: a tool stopped by the workbench's time bound or by Ctrl+C leaves nothing
// behind. ReplacingFile registers its temporary here; a tool turns the removal on once, at
// its start. A program that starts other programs (the workbench) registers their process
// groups too, so they end with it, and may register a folder of its own to be removed whole.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>

namespace toolio {

// How long the registered process groups have to end after SIGTERM before they get SIGKILL.
inline constexpr std::chrono::milliseconds kChildGroupGrace{2000};

// Installs the handlers of SIGTERM, SIGINT and SIGHUP (a signal the process ignores stays
// ignored). A handled signal ends the registered process groups (EndChildGroups), removes every
// registered folder and file, then ends the process by the same signal, so its parent sees how
// it ended.
void RemoveTemporariesOnSignals();

// Registers `path` for removal; the slot to forget it by, or -1 when all slots are taken or the
// path is too long (it is then only removed by its owner). Call with the signals blocked
// (BlockedTerminationSignals) from the file's creation on, so no signal falls between the two.
int RegisterTemporary(const std::string& path);
// The same for a folder, removed with everything in it (links are removed, never followed).
int RegisterTemporaryFolder(const std::string& path);
// Forgets a file or a folder.
void ForgetTemporary(int slot);

// Registers the process group of a child that leads it (`group` is the child's pid); the slot
// to forget it by, or -1 when all slots are taken. Forget it once the child has ended and
// before it is reaped, so its number cannot have been given to another process meanwhile.
int RegisterChildGroup(pid_t group);
void ForgetChildGroup(int slot);
// Sends SIGTERM to every registered group, waits up to kChildGroupGrace for their leaders to
// end, then sends SIGKILL to each group. Async-signal-safe; also for the program's own exit.
void EndChildGroups();

// Holds SIGTERM, SIGINT and SIGHUP back for its lifetime; one that arrives meanwhile is
// delivered when it ends.
class BlockedTerminationSignals {
 public:
  BlockedTerminationSignals();
  ~BlockedTerminationSignals();
  BlockedTerminationSignals(const BlockedTerminationSignals&) = delete;
  BlockedTerminationSignals& operator=(const BlockedTerminationSignals&) = delete;

 private:
  sigset_t saved_{};  // the mask before
};

}  // namespace toolio
