#include "uhid_bus.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace voxbox {
namespace {

constexpr const char* kUhidPath = "/dev/uhid";
constexpr const char* kDeviceName = "voxbox writer box";

bool WriteEvent(int fd, const uhid_event& event) {
  ssize_t written = -1;
  do {
    written = write(fd, &event, sizeof event);
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(sizeof event);
}

void CopyText(const std::string& text, __u8* field, std::size_t capacity) {
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(field, text.data(), length);
  field[length] = 0;
}

}  // namespace

std::vector<std::uint8_t> BoxReportDescriptor() {
  return {
      0x06, 0x00, 0xFF,  // Usage Page (vendor defined 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0x15, 0x00,        //   Logical Minimum (0)
      0x26, 0xFF, 0x00,  //   Logical Maximum (255)
      0x75, 0x08,        //   Report Size (8 bits)
      0x95, 0x40,        //   Report Count (64)
      0x09, 0x01,        //   Usage (1)
      0x81, 0x02,        //   Input (Data, Variable, Absolute)
      0x95, 0x40,        //   Report Count (64)
      0x09, 0x01,        //   Usage (1)
      0x91, 0x02,        //   Output (Data, Variable, Absolute)
      0xC0,              // End Collection
  };
}

UhidBus::UhidBus(const BoxOptions& options) : options_(options) {}

UhidBus::~UhidBus() { Leave(); }

bool UhidBus::Join(std::string& error) {
  if (fd_ >= 0)
    return true;
  fd_ = open(kUhidPath, O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    error = std::string("cannot open ") + kUhidPath + ": " + std::strerror(errno);
    return false;
  }
  uhid_event event{};
  event.type = UHID_CREATE2;
  uhid_create2_req& create = event.u.create2;
  CopyText(kDeviceName, create.name, sizeof create.name);
  CopyText(options_.serial, create.uniq, sizeof create.uniq);
  CopyText("voxbox/" + options_.serial, create.phys, sizeof create.phys);
  const std::vector<std::uint8_t> descriptor = BoxReportDescriptor();
  std::memcpy(create.rd_data, descriptor.data(), descriptor.size());
  create.rd_size = static_cast<__u16>(descriptor.size());
  create.bus = BUS_USB;
  create.vendor = static_cast<__u32>(options_.vendor_id);
  create.product = static_cast<__u32>(options_.product_id);
  if (!WriteEvent(fd_, event)) {
    error = std::string("cannot create the HID device through ") + kUhidPath + ": " +
            std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

// Closing /dev/uhid destroys the device too; the explicit destroy says so to the kernel first.
void UhidBus::Leave() {
  if (fd_ < 0)
    return;
  uhid_event event{};
  event.type = UHID_DESTROY;
  WriteEvent(fd_, event);
  close(fd_);
  fd_ = -1;
}

void UhidBus::Watch(std::vector<pollfd>& entries) const {
  if (fd_ >= 0)
    entries.push_back({fd_, POLLIN, 0});
}

void UhidBus::Serve(const std::vector<pollfd>& entries, BusListener& listener) {
  const int fd = fd_;
  for (const pollfd& entry : entries) {
    if (entry.fd != fd || entry.revents == 0)
      continue;
    // Every event that is there: the kernel's queue of them is short, and a full one loses
    // the host's reports.
    while (fd_ == fd && HandleEvent(listener)) {
    }
  }
}

// One event from the kernel; false when none was there.
bool UhidBus::HandleEvent(BusListener& listener) {
  uhid_event event{};
  const ssize_t received = read(fd_, &event, sizeof event);
  if (received < 0 && errno == EINTR)
    return true;
  if (received < static_cast<ssize_t>(sizeof event.type))
    return false;
  switch (event.type) {
    case UHID_OPEN:
      if (listener.RefuseHost())
        listener.Replug();
      break;
    case UHID_CLOSE:
      listener.HostLeft();
      break;
    case UHID_OUTPUT: {
      // hidraw hands the report over as the host wrote it: report ID 0, then the 64 bytes that
      // travel on the wire.
      const uhid_output_req& output = event.u.output;
      Payload request{};
      if (output.rtype != UHID_OUTPUT_REPORT || output.size != request.size() + 1 ||
          output.data[0] != 0)
        break;  // not a report of this box
      std::memcpy(request.data(), output.data + 1, request.size());
      listener.HostSent(request);
      break;
    }
    case UHID_GET_REPORT:
      Answer(UHID_GET_REPORT_REPLY, event.u.get_report.id);
      break;
    case UHID_SET_REPORT:
      Answer(UHID_SET_REPORT_REPLY, event.u.set_report.id);
      break;
    default:
      break;  // start and stop of the driver: nothing to do
  }
  return true;
}

// The box has no feature reports: a host that asks for one gets an error at once rather than
// after the kernel's time-out.
void UhidBus::Answer(std::uint32_t type, std::uint32_t id) {
  uhid_event event{};
  event.type = type;
  if (type == UHID_GET_REPORT_REPLY) {
    event.u.get_report_reply.id = id;
    event.u.get_report_reply.err = EIO;
  } else {
    event.u.set_report_reply.id = id;
    event.u.set_report_reply.err = EIO;
  }
  WriteEvent(fd_, event);
}

void UhidBus::Send(const Payload& reply) {
  if (fd_ < 0)
    return;
  uhid_event event{};
  event.type = UHID_INPUT2;
  event.u.input2.size = static_cast<__u16>(reply.size());
  std::memcpy(event.u.input2.data, reply.data(), reply.size());
  WriteEvent(fd_, event);
}

}  // namespace voxbox
