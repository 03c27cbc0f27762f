// Temporary files that go with the process when SIGTERM, SIGINT or SIGHUP ends it, as they go
// on any failure: a tool stopped by the workbench's time bound or by Ctrl+C leaves nothing
// behind. ReplacingFile registers its temporary here; a tool turns the removal on once, at
// its start.
#pragma once

#include <signal.h>

#include <string>

namespace toolio {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP (a signal the process ignores stays
// ignored). A handled signal removes every registered file, then ends the process by the same
// signal, so its parent sees how it ended.
void RemoveTemporariesOnSignals();

// Registers `path` for removal; the slot to forget it by, or -1 when all slots are taken or the
// path is too long (it is then only removed by its owner). Call with the signals blocked
// (BlockedTerminationSignals) from the file's creation on, so no signal falls between the two.
int RegisterTemporary(const std::string& path);
void ForgetTemporary(int slot);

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
