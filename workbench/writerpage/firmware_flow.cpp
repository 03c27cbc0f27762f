/*
 * Words the Writer page's status around the start-up window's firmware check, which is reached
 * here through Recheck. Recheck waits until the page is idle, then keeps it busy until the verdict
 * arrives. The callbacks capture `this`, so the flow must outlive a pending check.
 */
#include "writerpage/firmware_flow.h"

#include "writerpage/writer_page_logic.h"

namespace workbench {

void FirmwareFlow::WentOnWithoutWriter() { view_.SetStatus(kNoWriterBoxText); }

void FirmwareFlow::WentOnWithoutUpdate() {
  view_.SetStatus(recheck_.NotUpdatedText());
  view_.OfferFirmwareCheck(true);
}

void FirmwareFlow::Recheck(std::function<void(bool passed)> then) {
  writer_.WhenIdle([this, then = std::move(then)] {
    writer_.BeginOutsideWork();
    recheck_.RecheckFirmware([this, then](bool passed) {
      // Busy ends before the verdict is handed on, so ListBoxDetails in CheckFirmwareClicked
      // starts on a released page.
      writer_.EndOutsideWork();
      then(passed);
    });
  });
}

void FirmwareFlow::BoxAttached() {
  Recheck([this](bool passed) {
    // A declined update also arrives as not passed, so it is told apart before the failure text is
    // chosen.
    if (!passed && recheck_.UpdateDeclined()) {
      view_.SetStatus(recheck_.NotUpdatedText());
      view_.OfferFirmwareCheck(true);
      return;
    }
    view_.SetStatus(WriterBoxFoundText(passed, recheck_.FirmwareText()));
  });
}

void FirmwareFlow::CheckFirmwareClicked() {
  view_.ResetProgress();
  Recheck([this](bool passed) {
    view_.OfferFirmwareCheck(!passed);
    view_.SetStatus(FirmwareRecheckText(passed, recheck_.UpdateDeclined(),
                                        recheck_.NotUpdatedText(), recheck_.FirmwareText()));
    if (passed)
      writer_.ListBoxDetails();
  });
}

void FirmwareFlow::UpdateProgress(int percent) {
  view_.ShowTransferProgress(percent, "Firmware update " + std::to_string(percent) + "%");
}

}  // namespace workbench
