// Polls for a writer box while the workbench runs without one: `present` is asked every
// `interval`; the first time it answers true the watch stops and emits Attached().
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <QObject>
#include <QTimer>

namespace workbench {

// The Writer page's text while no box is attached.
inline constexpr const char* kNoWriterBoxText =
    "No writer box is attached. The firmware check runs as soon as one is attached.";

// The Writer page's text once a box attached later was checked: what happened, with the firmware
// check's own reason when it failed.
inline std::string WriterBoxFoundText(bool passed, const std::string& reason) {
  if (passed)
    return "A writer box was attached and its firmware check passed.";
  return "A writer box was attached, but its firmware check failed" +
         (reason.empty() ? std::string(".") : ": " + reason);
}

// The Writer page's text after "Check Firmware": passed, declined again (`not_updated`, the
// check's words for it), or failed with the check's reason.
inline std::string FirmwareRecheckText(bool passed, bool declined, const std::string& not_updated,
                                       const std::string& reason) {
  if (passed)
    return "The writer box's firmware check passed.";
  if (declined)
    return not_updated;
  return "The writer box's firmware check failed" +
         (reason.empty() ? std::string(".") : ": " + reason);
}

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
