/*
 * Polls from a QTimer, so the predicate runs on the event loop and holds it up until it returns.
 */
#include "startup/writer_box_watch.h"

namespace workbench {

WriterBoxWatch::WriterBoxWatch(std::function<bool()> present, std::chrono::milliseconds interval,
                               QObject* parent)
    : QObject(parent), present_(std::move(present)) {
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (!present_ || !present_())
      return;
    // Stopping first lets a slot of Attached() call Start() again.
    timer_.stop();
    emit Attached();
  });
}

}  // namespace workbench
