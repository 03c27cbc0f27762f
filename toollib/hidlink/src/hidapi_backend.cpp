// hidapi backend: a real writer box on hidraw.
#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "hid_device.h"

namespace hidlink {
namespace {

// The hidraw queue of Linux holds 64 input reports; any count up to that is in force at once.
constexpr unsigned kHidrawQueueLength = 64;

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

// Asks for reading and writing together, since the link needs both. errno is looked at only after
// access has failed, so an old value cannot count.
bool LacksAccess(const std::string& path) {
  return access(path.c_str(), R_OK | W_OK) != 0 && IsPermissionError(errno);
}

// hidapi's wide serial number as UTF-8; control characters become '?'.
std::string SerialText(const wchar_t* serial) {
  // A null pointer gives an empty text. Each valid code becomes one to four bytes: the lead byte
  // carries the top bits and every following byte six more.
  std::string text;
  for (; serial != nullptr && *serial != L'\0'; ++serial) {
    // A negative wchar_t lands above 0x10FFFF and becomes '?' below.
    const auto code = static_cast<std::uint32_t>(*serial);  // NOLINT(bugprone-signed-char-misuse)
    // Surrogate halves and codes above 0x10FFFF have no valid UTF-8 form, so they are replaced
    // before the length is chosen.
    if (code < 0x20 || code == 0x7F || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      text.push_back('?');
    } else if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      // For example, 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (code >> 18)));
      text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return text;
}

// Owns the hidapi handle and closes it when destroyed. The IDs and the serial number are copies
// from the enumeration entry, not read again from the opened device.
class HidapiDevice : public HidDevice {
 public:
  HidapiDevice(hid_device* handle, const InterfaceInfo& info)
      : handle_(handle), vendor_id_(info.vendor_id), product_id_(info.product_id),
        serial_(info.serial.value_or(std::string())) {}
  ~HidapiDevice() override { hid_close(handle_); }

  int VendorId() const override { return vendor_id_; }
  int ProductId() const override { return product_id_; }
  std::string SerialNumber() const override { return serial_; }

  // Nothing is sent to the kernel: a count from 2 to 64 is only noted. A refusal makes WriterLink
  // try half the count, so a request for 128 ends at 64.
  bool SetInputBufferCount(unsigned count) override {
    if (count < 2 || count > kHidrawQueueLength)
      return false;
    input_buffer_count_ = static_cast<int>(count);
    return true;
  }
  int InputBufferCount() const override { return input_buffer_count_; }

  int Write(const std::uint8_t* report, std::size_t length) override {
    return hid_write(handle_, report, length);
  }

  // hidapi hands over the report without its ID when the device uses none; put the 0 back.
  int Read(std::uint8_t* report, std::size_t capacity, int timeout_ms) override {
    // One byte is for the report ID and at least one more for data; with less, the read below
    // would be given no room.
    if (capacity < 2)
      return -1;
    int received =
        hid_read_timeout(handle_, report + 1, capacity - 1, timeout_ms < 0 ? -1 : timeout_ms);
    // Time-out (0) and error (-1) pass through unchanged; only a real report grows by the ID byte,
    // so 64 bytes read are returned as 65.
    if (received <= 0)
      return received;
    report[0] = 0;
    return received + 1;
  }

 private:
  hid_device* handle_;
  int vendor_id_;
  int product_id_;
  std::string serial_;
  int input_buffer_count_ = static_cast<int>(kHidrawQueueLength);
};

class HidapiBackend : public DeviceBackend {
 public:
  HidapiBackend() : initialised_(hid_init() == 0) {}
  ~HidapiBackend() override {
    if (initialised_)
      hid_exit();
  }

  std::vector<InterfaceInfo> EnumerateInterfaces() override {
    std::vector<InterfaceInfo> interfaces;
    // Without a working hidapi the list is empty, which the caller sees as no box attached.
    if (!initialised_)
      return interfaces;
    // Zero for both IDs matches every HID device; WriterLink does the filtering by vendor, product
    // and serial number.
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
      if (entry->path != nullptr)
        interfaces.push_back(
            {entry->path, entry->vendor_id, entry->product_id, SerialText(entry->serial_number)});
    }
    // The path and serial strings belong to this list, so each entry has to be copied into its
    // InterfaceInfo before this call.
    hid_free_enumeration(list);
    return interfaces;
  }

  OpenOutcome OpenInterface(const InterfaceInfo& info,
                            std::unique_ptr<HidDevice>& device) override {
    // Cleared so that a permission error left by an earlier call is not taken for the reason this
    // open failed. LacksAccess then asks the file system directly, in case errno does not tell.
    errno = 0;
    hid_device* handle = hid_open_path(info.path.c_str());
    if (handle == nullptr) {
      return IsPermissionError(errno) || LacksAccess(info.path) ? OpenOutcome::kPermissionDenied
                                                                : OpenOutcome::kFailed;
    }
    device = std::make_unique<HidapiDevice>(handle, info);
    return OpenOutcome::kOpened;
  }

 private:
  bool initialised_;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeHidapiBackend() { return std::make_unique<HidapiBackend>(); }

}  // namespace hidlink
