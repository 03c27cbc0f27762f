// The box as a USB HID device of the kernel, made through /dev/uhid (Linux): hidraw, hidapi and
// the udev rules meet it as they meet a real box. Vendor and product ID and serial number
// (`uniq`) are the box's; its report descriptor has one 64-byte input and one 64-byte output
// report without report ID. Joining creates the device, leaving destroys it, as plugging and
// unplugging do.
//
// The kernel tells the first opening of the hidraw node and its last closing. A host that opens
// the box while it is to refuse an open finds the device gone at its first report, and the box
// back after the re-enumeration delay. The input-buffer count is the host kernel's: a box here
// cannot refuse one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "box_bus.h"
#include "box_options.h"

namespace voxbox {

class UhidBus : public BoxBus {
 public:
  explicit UhidBus(const BoxOptions& options);
  ~UhidBus() override;
  UhidBus(const UhidBus&) = delete;
  UhidBus& operator=(const UhidBus&) = delete;

  bool Join(std::string& error) override;
  void Leave() override;
  void Watch(std::vector<pollfd>& entries) const override;
  void Serve(const std::vector<pollfd>& entries, BusListener& listener) override;
  void Send(const Payload& reply) override;
  bool HostAcknowledgesReplies() const override { return false; }

 private:
  bool HandleEvent(BusListener& listener);
  void Answer(std::uint32_t type, std::uint32_t id);

  const BoxOptions& options_;
  int fd_ = -1;
};

// The report descriptor the box presents: vendor page 0xFF00, 64 input and 64 output bytes.
std::vector<std::uint8_t> BoxReportDescriptor();

}  // namespace voxbox
