// The small device interface below the writer link, and the backends that provide it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hidlink {

// One HID interface as enumeration sees it. A vendor or product ID of -1, and a serial number
// left empty, are learnt only by opening the interface.
struct InterfaceInfo {
  std::string path;
  int vendor_id = -1;
  int product_id = -1;
  std::optional<std::string> serial;
};

// An interface that may be the box: its IDs match, or are not known yet.
inline bool MayBeBox(const InterfaceInfo& info, int vendor_id, int product_id) {
  const bool known_ids = info.vendor_id >= 0 && info.product_id >= 0;
  return !known_ids || (info.vendor_id == vendor_id && info.product_id == product_id);
}

class HidDevice {
 public:
  virtual ~HidDevice() = default;
  virtual int VendorId() const = 0;
  virtual int ProductId() const = 0;
  // The serial number as printable text (empty when the device has none).
  virtual std::string SerialNumber() const = 0;
  // True when the host's input-report queue can hold `count` reports.
  virtual bool SetInputBufferCount(unsigned count) = 0;
  // The queue length in force, 0 when it cannot be read.
  virtual int InputBufferCount() const = 0;
  // Writes one whole report (report ID first); bytes written, or -1.
  virtual int Write(const std::uint8_t* report, std::size_t length) = 0;
  // Reads one whole report (report ID first) into `report` (capacity bytes); waits at most
  // timeout_ms, or without limit when it is negative. Bytes read, 0 on time-out, -1 on error.
  virtual int Read(std::uint8_t* report, std::size_t capacity, int timeout_ms) = 0;
};

// kBusy: another run holds the box; nothing was sent to it.
enum class OpenOutcome { kOpened, kFailed, kPermissionDenied, kBusy };

// What a refused open learnt of a box that another run holds.
struct BusyBox {
  InterfaceInfo identity;  // as far as it is known
  std::string holder;      // "process 4242 (voxwriter)", or "another process"
};

// An opened device holds its box for this process until it is destroyed: a second open of the
// box, from this process or another, ends in kBusy.
class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual std::vector<InterfaceInfo> EnumerateInterfaces() = 0;
  virtual OpenOutcome OpenInterface(const InterfaceInfo& info, std::unique_ptr<HidDevice>& device,
                                    BusyBox& busy) = 0;
  // Completes what enumeration left unknown (IDs, serial number) without taking the box from a
  // host that uses it. False when the interface does not say.
  virtual bool Identify(InterfaceInfo& info) = 0;
};

// The one lock of a real box: an exclusive flock(2) on its device node, taken without waiting.
// The kernel releases it with the last descriptor, however the process ends, and every user who
// may open the box meets it. Anything but a regular file or a character device is refused.
struct DeviceNodeLock {
  enum class Result { kLocked, kBusy, kDenied, kFailed };
  Result result = Result::kFailed;
  int fd = -1;         // kLocked: the descriptor that holds the lock (the caller closes it)
  std::string holder;  // kBusy: who holds it, "another process" when that cannot be read
};
DeviceNodeLock LockDeviceNode(const std::string& path);

// "process 4242 (voxwriter)" from the process's own record, its name shown printable; "another
// process" for a process ID that is not known (0 or less).
std::string HolderName(long pid);

std::unique_ptr<DeviceBackend> MakeHidapiBackend();
// `socket_list`: one or more socket paths separated by ':', each an attached box in that order.
std::unique_ptr<DeviceBackend> MakeEmulatorBackend(const std::string& socket_list);
// The emulator when VOXBOX_SOCKET is set and not empty, hidapi otherwise.
std::unique_ptr<DeviceBackend> MakeBackendFromEnvironment();

}  // namespace hidlink
