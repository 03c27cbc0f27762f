// Emulator backend: the box is the `voxbox` process behind a Unix-domain seqpacket socket.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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
  bool busy = false;    // a busy message: another host holds the box
  long holder_pid = 0;  // the busy box's holder, 0 when not known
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

// A hello, or a busy message (the busy magic, the holder's ID, then the hello after its magic).
bool ParseGreeting(const std::uint8_t* message, std::size_t length, Hello& hello) {
  constexpr std::size_t kBusyFixedSize = sizeof wire::kBusyMagic + wire::kHolderPidSize;
  if (length < kBusyFixedSize ||
      std::memcmp(message, wire::kBusyMagic, sizeof wire::kBusyMagic) != 0)
    return ParseHello(message, length, hello);
  const std::uint8_t* pid = message + sizeof wire::kBusyMagic;
  const std::uint32_t holder =
      pid[0] | (pid[1] << 8) | (pid[2] << 16) | (static_cast<std::uint32_t>(pid[3]) << 24);
  hello.busy = true;
  hello.holder_pid = holder <= 0x7FFFFFFF ? static_cast<long>(holder) : 0;
  std::vector<std::uint8_t> rest(std::begin(wire::kHelloMagic), std::end(wire::kHelloMagic));
  rest.insert(rest.end(), message + kBusyFixedSize, message + length);
  return ParseHello(rest.data(), rest.size(), hello);
}

// Connects to the emulator's socket; -1 with the outcome when it cannot.
int Connect(const std::string& path, OpenOutcome& outcome) {
  outcome = OpenOutcome::kFailed;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EACCES)
      outcome = OpenOutcome::kPermissionDenied;
    close(fd);
    return -1;
  }
  return fd;
}

bool ReceiveGreeting(int fd, Hello& hello) {
  std::uint8_t message[wire::kMaxGreetingSize + kReportSize];
  const int received = ReceiveMessage(fd, message, sizeof message, kHelloTimeoutMs);
  return received > 0 && ParseGreeting(message, static_cast<std::size_t>(received), hello);
}

// Makes the connection the box's host: granted, or refused with a busy message.
bool Claim(int fd, Hello& hello) {
  if (send(fd, &wire::kClaim, 1, MSG_NOSIGNAL) != 1)
    return false;
  std::uint8_t answer[wire::kMaxGreetingSize + kReportSize];
  const int received = ReceiveMessage(fd, answer, sizeof answer, kHelloTimeoutMs);
  if (received == 1 && answer[0] == wire::kClaimGranted)
    return true;
  Hello refusal;
  if (received > 1 && ParseGreeting(answer, static_cast<std::size_t>(received), refusal) &&
      refusal.busy)
    hello = std::move(refusal);
  return false;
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

  // The connection is the box's lock: the emulator lets one host at a time claim it.
  OpenOutcome OpenInterface(const InterfaceInfo& info, std::unique_ptr<HidDevice>& device,
                            BusyBox& busy) override {
    OpenOutcome outcome;
    const int fd = Connect(info.path, outcome);
    if (fd < 0)
      return outcome;
    Hello hello;
    if (ReceiveGreeting(fd, hello) && !hello.busy && Claim(fd, hello)) {
      device = std::make_unique<EmulatorDevice>(fd, std::move(hello));
      return OpenOutcome::kOpened;
    }
    close(fd);
    if (!hello.busy)
      return OpenOutcome::kFailed;
    busy = BusyBox{InterfaceInfo{info.path, hello.vendor_id, hello.product_id, hello.serial},
                   HolderName(hello.holder_pid)};
    return OpenOutcome::kBusy;
  }

  // Reads the greeting only, so a host using the box keeps it.
  bool Identify(InterfaceInfo& info) override {
    OpenOutcome outcome;
    const int fd = Connect(info.path, outcome);
    if (fd < 0)
      return false;
    Hello hello;
    const bool greeted = ReceiveGreeting(fd, hello);
    close(fd);
    if (!greeted)
      return false;
    info.vendor_id = hello.vendor_id;
    info.product_id = hello.product_id;
    info.serial = hello.serial;
    return true;
  }

 private:
  std::vector<std::string> socket_paths_;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeEmulatorBackend(const std::string& socket_list) {
  return std::make_unique<EmulatorBackend>(socket_list);
}

}  // namespace hidlink
