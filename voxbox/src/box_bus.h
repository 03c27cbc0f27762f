// The bus the box sits on, below the box server: what carries a host's reports to the box and
// its replies back. Two kinds: a Unix-domain socket (socket_bus.h) for tests without a kernel HID
// device, and the kernel's uhid (uhid_bus.h), which presents the box as a USB HID device.
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "box.h"

namespace voxbox {

// What the bus tells the box server.
class BusListener {
 public:
  // A host's report: the 64 payload bytes, its report ID already taken off.
  virtual void HostSent(const Payload& request) = 0;
  // The host took one reply (only a bus whose host says so: HostAcknowledgesReplies).
  virtual void HostTookReply() = 0;
  // The host let go of the box: what was in flight for it is dropped.
  virtual void HostLeft() = 0;
  // Asked when a host opens the box: true when the open is to be refused (a fault for tests).
  virtual bool RefuseHost() = 0;
  // The box is to leave the bus at once and come back after the re-enumeration delay, as a box
  // does that resets (the uhid bus's refused open).
  virtual void Replug() = 0;

 protected:
  ~BusListener() = default;
};

class BoxBus {
 public:
  virtual ~BoxBus() = default;
  // Puts the box on the bus. False with a message in `error`.
  virtual bool Join(std::string& error) = 0;
  // Takes the box off the bus: every host loses it. Nothing when it is not on the bus.
  virtual void Leave() = 0;
  // The box is about to leave the bus and come back (a switch between application and boot
  // code): a bus that knows its host's process keeps the box for that process meanwhile.
  virtual void KeepForHost() {}
  // The descriptors to wait on before Serve.
  virtual void Watch(std::vector<pollfd>& entries) const = 0;
  // Handles what the waited-on descriptors (`entries`, with their revents) have brought.
  virtual void Serve(const std::vector<pollfd>& entries, BusListener& listener) = 0;
  // Sends one reply report to the host, when one has the box; a reply nobody reads is lost.
  virtual void Send(const Payload& reply) = 0;
  // True when the host reports each reply it took; otherwise a reply counts as taken once sent.
  virtual bool HostAcknowledgesReplies() const = 0;
};

}  // namespace voxbox
