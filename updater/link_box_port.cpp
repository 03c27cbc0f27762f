#include "link_box_port.h"

#include <string>
#include <vector>

#include "hidlink/attached_boxes.h"

namespace updater {
namespace {

// The pipeline probe is not limited beyond the input-buffer count.
constexpr int kNoProbeLimit = 0;

}  // namespace

LinkBoxPort::LinkBoxPort() : link_(hidlink::kUpdaterProbeTimeoutMs) {}

int LinkBoxPort::QueryPlatformFamily() { return hidlink::QueryPlatformFamily(); }

bool LinkBoxPort::SelectBox(const std::string& serial, std::string& reason) {
  const hidlink::BoxChoice choice =
      hidlink::ChooseBox(serial, hidlink::kBoxVendorId, hidlink::kBoxProductId);
  if (!choice.chosen) {
    reason = choice.reason;
    return false;
  }
  // The only box attached is named by its serial number as well.
  serial_ = choice.serial;
  if (serial_.empty()) {
    const std::vector<std::string> serials =
        hidlink::ListBoxSerials(hidlink::kBoxVendorId, hidlink::kBoxProductId);
    if (serials.size() == 1)
      serial_ = serials.front();
  }
  link_.SelectBox(serial_);
  return true;
}

bool LinkBoxPort::Open(bool blocking) {
  return link_.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                              hidlink::kWantedInputBuffers, kNoProbeLimit, blocking);
}

void LinkBoxPort::Close() { link_.CloseWriterLink(); }

std::string LinkBoxPort::OpenFailureReason() const { return link_.OpenFailureHint(); }

void LinkBoxPort::DrainInput() { link_.DrainInput(); }

bool LinkBoxPort::LinkTest() { return box::LinkTest(link_); }

BoxVersion LinkBoxPort::GetVersion() { return box::GetVersion(link_); }

void LinkBoxPort::EnterBoot() { box::EnterBoot(link_); }

void LinkBoxPort::RunApplication() {
  box::RunApplication(link_, box::kUpdaterRunApplicationTimeoutMs);
}

bool LinkBoxPort::WriteReport(const Request& request) { return link_.WriteReport(request.data()); }

int LinkBoxPort::ReadReport(Reply& reply, int timeout_ms) {
  return link_.ReadReport(reply.data(), timeout_ms);
}

}  // namespace updater
