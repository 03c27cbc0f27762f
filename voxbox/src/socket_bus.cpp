#include "socket_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hidlink/emulator_wire.h"
#include "hidlink/writer_link.h"

namespace voxbox {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool IsReady(const std::vector<pollfd>& entries, int fd) {
  return fd >= 0 && std::any_of(entries.begin(), entries.end(), [fd](const pollfd& entry) {
           return entry.fd == fd && entry.revents != 0;
         });
}

}  // namespace

SocketBus::SocketBus(const BoxOptions& options) : options_(options) {}

SocketBus::~SocketBus() { Leave(); }

// Binds under a temporary name and renames it, so the socket exists only once it listens.
bool SocketBus::Join(std::string& error) {
  const std::string temporary = options_.socket_path + ".new";
  sockaddr_un address{};
  int fd = -1;
  if (FillAddress(temporary, address))
    fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  else
    errno = ENAMETOOLONG;
  if (fd >= 0) {
    unlink(temporary.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(fd, 4) == 0 && rename(temporary.c_str(), options_.socket_path.c_str()) == 0) {
      listen_fd_ = fd;
      return true;
    }
    const int failure = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = failure;
  }
  error = "cannot listen on " + options_.socket_path + ": " + std::strerror(errno);
  return false;
}

// The socket goes first, so a host that sees its connection end finds no box to reopen.
void SocketBus::Leave() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    unlink(options_.socket_path.c_str());
  }
  DropNewcomer();
  if (host_fd_ >= 0)
    close(host_fd_);
  host_fd_ = -1;
}

void SocketBus::Watch(std::vector<pollfd>& entries) const {
  for (int fd : {listen_fd_, host_fd_, newcomer_fd_}) {
    if (fd >= 0)
      entries.push_back({fd, POLLIN, 0});
  }
}

// The host first, so a host that has gone is dropped before its newcomer is heard; the listening
// socket last, so descriptors of this round are not reused under it.
void SocketBus::Serve(const std::vector<pollfd>& entries, BusListener& listener) {
  const int host = host_fd_;
  const int newcomer = newcomer_fd_;
  const int listening = listen_fd_;
  if (IsReady(entries, host) && host_fd_ == host)
    ReceiveFromHost(listener);
  if (IsReady(entries, newcomer) && newcomer_fd_ == newcomer)
    HearNewcomer(listener);
  if (IsReady(entries, listening) && listen_fd_ == listening)
    AcceptHost(listener);
}

void SocketBus::DropHost(BusListener& listener) {
  if (host_fd_ >= 0)
    close(host_fd_);
  host_fd_ = -1;
  listener.HostLeft();
}

void SocketBus::DropNewcomer() {
  if (newcomer_fd_ >= 0)
    close(newcomer_fd_);
  newcomer_fd_ = -1;
}

void SocketBus::SendHello(int fd) {
  const Faults& faults = options_.faults;
  std::uint8_t hello[hidlink::wire::kMaxHelloSize] = {};
  std::memcpy(hello, hidlink::wire::kHelloMagic, sizeof hidlink::wire::kHelloMagic);
  hello[8] = static_cast<std::uint8_t>(options_.vendor_id);
  hello[9] = static_cast<std::uint8_t>(options_.vendor_id >> 8);
  hello[10] = static_cast<std::uint8_t>(options_.product_id);
  hello[11] = static_cast<std::uint8_t>(options_.product_id >> 8);
  hello[12] = faults.refuse_all_buffers ? 1 : 0;
  std::size_t count = std::min(faults.refused_buffers.size(), hidlink::wire::kMaxRefusedCounts);
  hello[13] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    hello[hidlink::wire::kHelloFixedSize + 2 * i] =
        static_cast<std::uint8_t>(faults.refused_buffers[i]);
    hello[hidlink::wire::kHelloFixedSize + 2 * i + 1] =
        static_cast<std::uint8_t>(faults.refused_buffers[i] >> 8);
  }
  std::size_t length = hidlink::wire::kHelloFixedSize + 2 * count;
  const std::size_t serial_length =
      std::min(options_.serial.size(), hidlink::wire::kMaxSerialLength);
  if (serial_length > 0) {
    hello[length++] = static_cast<std::uint8_t>(serial_length);
    std::memcpy(hello + length, options_.serial.data(), serial_length);
    length += serial_length;
  }
  send(fd, hello, length, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// One host at a time: a newer host takes the box over once it sends its first message.
void SocketBus::AcceptHost(BusListener& listener) {
  int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0)
    return;
  if (listener.RefuseHost()) {
    close(fd);
    return;
  }
  SendHello(fd);
  if (host_fd_ < 0) {
    host_fd_ = fd;
    return;
  }
  DropNewcomer();
  newcomer_fd_ = fd;
}

// The newcomer's first message makes it the host; a newcomer that closes is dropped alone.
void SocketBus::HearNewcomer(BusListener& listener) {
  std::uint8_t first;
  ssize_t peeked = recv(newcomer_fd_, &first, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  if (peeked <= 0) {
    DropNewcomer();
    return;
  }
  DropHost(listener);
  host_fd_ = newcomer_fd_;
  newcomer_fd_ = -1;
  ReceiveFromHost(listener);
}

// Takes what the host has sent so far, up to a bound so replies keep flowing.
void SocketBus::ReceiveFromHost(BusListener& listener) {
  constexpr int kMessagesPerWakeUp = 64;
  for (int i = 0; i < kMessagesPerWakeUp && host_fd_ >= 0; ++i) {
    std::uint8_t message[hidlink::kReportSize + 1];
    ssize_t received = recv(host_fd_, message, sizeof message, MSG_DONTWAIT);
    if (received < 0 && errno == EINTR)
      continue;
    if (received < 0 && errno == EAGAIN)
      return;
    if (received <= 0) {
      DropHost(listener);
      return;
    }
    if (received == 1 && message[0] == hidlink::wire::kReplyTaken) {
      listener.HostTookReply();
      continue;
    }
    if (received != hidlink::kReportSize || message[0] != 0)
      continue;  // not a report of this box
    Payload request{};
    std::memcpy(request.data(), message + 1, request.size());
    listener.HostSent(request);
  }
}

// A host that stops reading loses reports, as a full input queue does.
void SocketBus::Send(const Payload& reply) {
  if (host_fd_ < 0)
    return;
  std::uint8_t report[hidlink::kReportSize];
  report[0] = 0;
  std::memcpy(report + 1, reply.data(), reply.size());
  send(host_fd_, report, sizeof report, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace voxbox
