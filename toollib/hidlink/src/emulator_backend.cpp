// Emulator backend: the box is the `voxbox` process behind a Unix-domain seqpacket socket.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hid_device.h"
#include "hidlink/attached_boxes.h"
#include "hidlink/emulator_wire.h"
#include "hidlink/writer_link.h"

namespace hidlink {
namespace {

constexpr int kHelloTimeoutMs = 2000;

struct Hello {
  int vendor_id = -1;
  int product_id = -1;
  bool refuse_all = false;
  std::vector<unsigned> refused;
  std::string serial;
};

// -1 error or end of stream, 0 time-out, else bytes.
int ReceiveMessage(int fd, std::uint8_t* buffer, std::size_t capacity, int timeout_ms) {
  pollfd entry{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&entry, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0)
    return -1;
  if (ready == 0)
    return 0;
  ssize_t received;
  do {
    received = recv(fd, buffer, capacity, 0);
  } while (received < 0 && errno == EINTR);
  if (received <= 0)
    return -1;
  return static_cast<int>(received);
}

// The optional serial number after the refused counts; bytes that are not printable ASCII
// become '?', so the text is safe to print and to type back.
bool ParseSerial(const std::uint8_t* field, std::size_t length, std::string& serial) {
  if (length == 0)
    return true;  // an emulator that states no serial number
  const std::size_t serial_length = field[0];
  if (serial_length == 0 || serial_length > wire::kMaxSerialLength || length < 1 + serial_length)
    return false;
  for (std::size_t i = 1; i <= serial_length; ++i)
    serial.push_back(field[i] > 0x20 && field[i] < 0x7F ? static_cast<char>(field[i]) : '?');
  return true;
}

bool ParseHello(const std::uint8_t* message, std::size_t length, Hello& hello) {
  if (length < wire::kHelloFixedSize ||
      std::memcmp(message, wire::kHelloMagic, sizeof wire::kHelloMagic) != 0)
    return false;
  hello.vendor_id = message[8] | (message[9] << 8);
  hello.product_id = message[10] | (message[11] << 8);
  hello.refuse_all = message[12] != 0;
  std::size_t count = message[13];
  if (count > wire::kMaxRefusedCounts || length < wire::kHelloFixedSize + 2 * count)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* field = message + wire::kHelloFixedSize + 2 * i;
    hello.refused.push_back(field[0] | (field[1] << 8));
  }
  return ParseSerial(message + wire::kHelloFixedSize + 2 * count,
                     length - wire::kHelloFixedSize - 2 * count, hello.serial);
}

class EmulatorDevice : public HidDevice {
 public:
  EmulatorDevice(int fd, Hello hello) : fd_(fd), hello_(std::move(hello)) {}
  ~EmulatorDevice() override { close(fd_); }

  int VendorId() const override { return hello_.vendor_id; }
  int ProductId() const override { return hello_.product_id; }
  std::string SerialNumber() const override { return hello_.serial; }

  bool SetInputBufferCount(unsigned count) override {
    if (hello_.refuse_all ||
        std::find(hello_.refused.begin(), hello_.refused.end(), count) != hello_.refused.end())
      return false;
    input_buffer_count_ = static_cast<int>(count);
    return true;
  }
  int InputBufferCount() const override { return input_buffer_count_; }

  int Write(const std::uint8_t* report, std::size_t length) override {
    ssize_t sent;
    do {
      sent = send(fd_, report, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent == static_cast<ssize_t>(kReportSize))
      ++replies_owed_;
    return sent < 0 ? -1 : static_cast<int>(sent);
  }

  // A read when every report has had its reply cannot receive anything (the emulator sends one
  // reply per report of this connection, or none under a fault, and nothing else after the
  // hello): it ends at once instead of waiting out its time-out. A real box makes no such
  // promise, so the hidapi backend always waits.
  int Read(std::uint8_t* report, std::size_t capacity, int timeout_ms) override {
    int received = ReceiveMessage(fd_, report, capacity, replies_owed_ > 0 ? timeout_ms : kNoWait);
    if (received > 0) {
      replies_owed_ = std::max(replies_owed_ - 1, 0);
      std::uint8_t taken = wire::kReplyTaken;
      send(fd_, &taken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    return received;
  }

 private:
  static constexpr int kNoWait = 0;

  int fd_;
  Hello hello_;
  int input_buffer_count_ = 32;
  int replies_owed_ = 0;  // reports sent on this connection whose reply has not been read
};

class EmulatorBackend : public DeviceBackend {
 public:
  explicit EmulatorBackend(const std::string& socket_list)
      : socket_paths_(SplitSocketList(socket_list)) {}

  // A socket that is not there is a box that is not attached (or is re-enumerating).
  std::vector<InterfaceInfo> EnumerateInterfaces() override {
    std::vector<InterfaceInfo> interfaces;
    for (const std::string& path : socket_paths_) {
      if (access(path.c_str(), F_OK) == 0)
        interfaces.push_back(InterfaceInfo{path, -1, -1, std::nullopt});
    }
    return interfaces;
  }

  OpenOutcome OpenInterface(const InterfaceInfo& info,
                            std::unique_ptr<HidDevice>& device) override {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (info.path.size() >= sizeof address.sun_path)
      return OpenOutcome::kFailed;
    std::memcpy(address.sun_path, info.path.c_str(), info.path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return OpenOutcome::kFailed;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      OpenOutcome outcome = errno == EACCES ? OpenOutcome::kPermissionDenied : OpenOutcome::kFailed;
      close(fd);
      return outcome;
    }
    std::uint8_t message[wire::kMaxHelloSize + kReportSize];
    Hello hello;
    int received = ReceiveMessage(fd, message, sizeof message, kHelloTimeoutMs);
    if (received <= 0 || !ParseHello(message, static_cast<std::size_t>(received), hello)) {
      close(fd);
      return OpenOutcome::kFailed;
    }
    device = std::make_unique<EmulatorDevice>(fd, std::move(hello));
    return OpenOutcome::kOpened;
  }

 private:
  std::vector<std::string> socket_paths_;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeEmulatorBackend(const std::string& socket_list) {
  return std::make_unique<EmulatorBackend>(socket_list);
}

}  // namespace hidlink
