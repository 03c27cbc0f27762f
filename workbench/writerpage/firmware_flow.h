// The writer firmware after start-up, below the widgets: a box attached while the workbench ran
// without one, an update the user declined at start-up, "Check Firmware" on the Writer page and
// the update's progress on its bar. The firmware check itself is the start-up window's
// (FirmwareRecheck); while it runs the Writer page is busy, so voxwriter and Update never talk to
// the boxes together.
#pragma once

#include <string>

#include "startup/startup_checks.h"

namespace workbench {

class WriterPageLogic;
class WriterView;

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

class FirmwareFlow {
 public:
  // The references must outlive the flow.
  FirmwareFlow(WriterPageLogic& writer, WriterView& view, FirmwareRecheck& recheck)
      : writer_(writer), view_(view), recheck_(recheck) {}

  // The user went on without a writer box: the page says so until one is attached.
  void WentOnWithoutWriter();
  // The user declined the update: the page says so and offers the check again.
  void WentOnWithoutUpdate();
  // A box was attached after going on without one: its firmware is checked (once the page is
  // idle), and the page says how it went.
  void BoxAttached();
  // "Check Firmware" on the Writer page.
  void CheckFirmwareClicked();
  // A running firmware update's percentage, on the page's bar.
  void UpdateProgress(int percent);

 private:
  // Runs the check with the page busy; `then` gets its verdict.
  void Recheck(std::function<void(bool passed)> then);

  WriterPageLogic& writer_;
  WriterView& view_;
  FirmwareRecheck& recheck_;
};

}  // namespace workbench
