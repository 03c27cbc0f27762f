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

enum class OpenOutcome { kOpened, kFailed, kPermissionDenied };

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual std::vector<InterfaceInfo> EnumerateInterfaces() = 0;
  virtual OpenOutcome OpenInterface(const InterfaceInfo& info,
                                    std::unique_ptr<HidDevice>& device) = 0;
};

std::unique_ptr<DeviceBackend> MakeHidapiBackend();
// `socket_list`: one or more socket paths separated by ':', each an attached box in that order.
std::unique_ptr<DeviceBackend> MakeEmulatorBackend(const std::string& socket_list);
// The emulator when VOXBOX_SOCKET is set and not empty, hidapi otherwise.
std::unique_ptr<DeviceBackend> MakeBackendFromEnvironment();

}  // namespace hidlink
