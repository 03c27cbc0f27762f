/*
 * Forwards the box operations to one writer link. SelectBox has to come first: it settles the
 * serial number, takes the lock and only then points the link at that box, so a box held by
 * another run is refused before Open. The lock sits in a member and therefore outlasts each Close
 * and reopen of the link.
 */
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
  // A box that another run holds is not touched; the only box attached is locked by its
  // serial number as well.
  std::string locked = choice.serial;
  // The choice may carry no serial number. The list then supplies one if it has exactly one entry;
  // with none or several, the empty string goes on to the lock and the link.
  if (locked.empty()) {
    const std::vector<std::string> serials =
        hidlink::ListBoxSerials(hidlink::kBoxVendorId, hidlink::kBoxProductId);
    if (serials.size() == 1)
      locked = serials.front();
  }
  lock_ = hidlink::BoxLock::Take(locked);
  if (!lock_.Held()) {
    reason = lock_.BusyReason(locked);
    return false;
  }
  // The link gets the locked serial number rather than the requested one, which may be empty, so
  // that Open takes the box the lock covers.
  link_.SelectBox(locked);
  serial_ = locked;
  return true;
}

bool LinkBoxPort::Open(bool blocking) {
  return link_.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                              hidlink::kWantedInputBuffers, kNoProbeLimit, blocking);
}

void LinkBoxPort::Close() { link_.CloseWriterLink(); }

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
