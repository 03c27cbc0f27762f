/*
 * Lets one thread sleep until another reports that the tool has ended. Wake() and both kinds of
 * wait meet under mutex_: done_ keeps a wake-up that comes before the wait, and loop_ points at
 * the waiter's stack object only while that can take a quit.
 */
#include "toolrunner/main_thread_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace workbench {

void MainThreadWait::Wake() {
  std::lock_guard lock(mutex_);
  done_ = true;
  if (loop_ != nullptr)
    QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
  woken_.notify_all();
}

void MainThreadWait::WaitRound(std::chrono::milliseconds interval) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application != nullptr && application->thread() == QThread::currentThread())
    WaitWithEventLoop(interval);
  else
    WaitWithoutEventLoop(interval);
}

void MainThreadWait::WaitWithEventLoop(std::chrono::milliseconds interval) {
  QEventLoop loop;
  {
    // Test and publication share one lock: an earlier Wake() is seen in done_, a later one finds
    // loop_ and its queued quit is handled in exec().
    std::lock_guard lock(mutex_);
    if (done_)
      return;
    loop_ = &loop;
  }
  if (interval.count() > 0)
    QTimer::singleShot(interval, &loop, &QEventLoop::quit);
  loop.exec();
  // A quit posted after this point is dropped with the loop object.
  std::lock_guard lock(mutex_);
  loop_ = nullptr;
}

void MainThreadWait::WaitWithoutEventLoop(std::chrono::milliseconds interval) {
  std::unique_lock lock(mutex_);
  if (interval.count() > 0) {
    woken_.wait_for(lock, interval, [this] { return done_; });
    return;
  }
  woken_.wait(lock, [this] { return done_; });
}

}  // namespace workbench
