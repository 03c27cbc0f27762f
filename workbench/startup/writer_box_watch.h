// Polls for a writer box while the workbench runs without one: `present` is asked every
// `interval`; the first time it answers true the watch stops and emits Attached().
#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QTimer>

namespace workbench {

class WriterBoxWatch : public QObject {
  Q_OBJECT
 public:
  explicit WriterBoxWatch(std::function<bool()> present,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(1000),
                          QObject* parent = nullptr);

  void Start() { timer_.start(); }
  void Stop() { timer_.stop(); }
  void SetInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
  bool Watching() const { return timer_.isActive(); }

 signals:
  void Attached();

 private:
  std::function<bool()> present_;
  QTimer timer_;
};

}  // namespace workbench
