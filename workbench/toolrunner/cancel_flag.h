// A request to stop a long piece of work, raised from any thread (the Cancel button) and seen by
// the work at its next look (between steps and voices) or, for a running tool, at once: the
// tool runner waits on Descriptor() beside the tool and ends the tool when it becomes readable.
#pragma once

#include <atomic>

namespace workbench {

class CancelFlag {
 public:
  CancelFlag();
  ~CancelFlag();
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  // Raises the flag; it stays raised. Safe from any thread, also more than once.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }
  // Readable once the flag is raised; -1 where no descriptor could be had (the waiter then
  // looks at Cancelled() in short rounds).
  int Descriptor() const { return fd_; }

 private:
  std::atomic<bool> cancelled_{false};
  int fd_ = -1;
};

}  // namespace workbench
