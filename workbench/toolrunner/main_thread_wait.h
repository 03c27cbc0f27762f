// How the waiting thread sleeps until the tool ends: a Qt event loop when the thread runs one,
// a condition variable otherwise. Internal to the tool runner.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class QEventLoop;

namespace workbench {

class MainThreadWait {
 public:
  // Worker side: the tool has ended; wakes the waiting thread. Safe from any thread.
  void Wake();
  // Waiting side: processes events (or sleeps) until Wake() or, when interval > 0, until the
  // interval has passed. Returns at once after Wake().
  void WaitRound(std::chrono::milliseconds interval);

 private:
  void WaitWithEventLoop(std::chrono::milliseconds interval);
  void WaitWithoutEventLoop(std::chrono::milliseconds interval);

  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  QEventLoop* loop_ = nullptr;
};

}  // namespace workbench
