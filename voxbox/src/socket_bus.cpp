#include "socket_bus.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "hidlink/emulator_wire.h"
#include "hidlink/writer_link.h"

namespace voxbox {
namespace {

// How long the box stays kept for the process that switched it once it is back: the tools
// reopen it within a few seconds.
constexpr std::chrono::seconds kKeptAfterRejoin{10};
// Connections greeted at once that have not claimed the box; an older one goes first.
constexpr std::size_t kMaxGuests = 8;

pid_t PeerPid(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return 0;
  return credentials.pid;
}

bool ProcessLives(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

bool HungUp(int fd) {
  pollfd entry{fd, 0, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP) != 0;
}

bool IsReady(const std::vector<pollfd>& entries, int fd) {
  return fd >= 0 && std::any_of(entries.begin(), entries.end(), [fd](const pollfd& entry) {
           return entry.fd == fd && entry.revents != 0;
         });
}

}  // namespace

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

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
      if (reserved_)
        reserved_->until = std::chrono::steady_clock::now() + kKeptAfterRejoin;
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
  DropGuests();
  if (host_fd_ >= 0)
    close(host_fd_);
  host_fd_ = -1;
  host_pid_ = 0;
}

void SocketBus::KeepForHost() {
  if (host_pid_ > 0)
    reserved_ = Reservation{host_pid_, std::nullopt};
}

void SocketBus::Watch(std::vector<pollfd>& entries) const {
  for (int fd : {listen_fd_, host_fd_}) {
    if (fd >= 0)
      entries.push_back({fd, POLLIN, 0});
  }
  for (const Guest& guest : guests_)
    entries.push_back({guest.fd, POLLIN, 0});
}

// The host first, so a host that has gone is dropped before a guest claims the box; the
// listening socket last, so descriptors of this round are not reused under it.
void SocketBus::Serve(const std::vector<pollfd>& entries, BusListener& listener) {
  const int host = host_fd_;
  const int listening = listen_fd_;
  if (IsReady(entries, host) && host_fd_ == host)
    ReceiveFromHost(listener);
  for (const pollfd& entry : entries) {
    if (entry.revents != 0 && entry.fd != host && entry.fd != listening)
      HearGuest(entry.fd, listener);
  }
  if (IsReady(entries, listening) && listen_fd_ == listening)
    AcceptHost(listener);
}

void SocketBus::DropHost(BusListener& listener) {
  if (host_fd_ >= 0)
    close(host_fd_);
  host_fd_ = -1;
  host_pid_ = 0;
  listener.HostLeft();
}

void SocketBus::DropGuests() {
  for (const Guest& guest : guests_)
    close(guest.fd);
  guests_.clear();
}

// The hello, or with a holder the busy message: its magic and the holder's ID before the
// hello's fields.
void SocketBus::SendGreeting(int fd, std::optional<pid_t> busy_holder) {
  namespace wire = hidlink::wire;
  const Faults& faults = options_.faults;
  std::vector<std::uint8_t> message;
  if (busy_holder) {
    message.assign(std::begin(wire::kBusyMagic), std::end(wire::kBusyMagic));
    const auto pid = static_cast<std::uint32_t>(std::max<pid_t>(*busy_holder, 0));
    for (std::size_t i = 0; i < wire::kHolderPidSize; ++i)
      message.push_back(static_cast<std::uint8_t>(pid >> (8 * i)));
  } else {
    message.assign(std::begin(wire::kHelloMagic), std::end(wire::kHelloMagic));
  }
  const auto add16 = [&message](unsigned value) {
    message.push_back(static_cast<std::uint8_t>(value));
    message.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  add16(static_cast<unsigned>(options_.vendor_id));
  add16(static_cast<unsigned>(options_.product_id));
  message.push_back(faults.refuse_all_buffers ? 1 : 0);
  const std::size_t count = std::min(faults.refused_buffers.size(), wire::kMaxRefusedCounts);
  message.push_back(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i)
    add16(faults.refused_buffers[i]);
  const std::size_t serial_length = std::min(options_.serial.size(), wire::kMaxSerialLength);
  if (serial_length > 0) {
    message.push_back(static_cast<std::uint8_t>(serial_length));
    message.insert(message.end(), options_.serial.begin(),
                   options_.serial.begin() + static_cast<std::ptrdiff_t>(serial_length));
  }
  send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The process the box is held for, when that is not `peer`: the host's (whoever asks), or the
// one it is kept for while it switches.
std::optional<pid_t> SocketBus::HeldAgainst(pid_t peer, BusListener& listener) {
  // A host that has closed holds nothing, though what it sent before is still carried out.
  while (host_fd_ >= 0 && HungUp(host_fd_))
    ReceiveFromHost(listener);
  if (host_fd_ >= 0)
    return host_pid_;
  if (!reserved_)
    return std::nullopt;
  if ((reserved_->until && std::chrono::steady_clock::now() >= *reserved_->until) ||
      !ProcessLives(reserved_->pid)) {
    reserved_.reset();
    return std::nullopt;
  }
  if (peer == reserved_->pid)
    return std::nullopt;
  return reserved_->pid;
}

// One host at a time: a connection while the box is held is told who holds it and closed; any
// other is greeted and may claim the box.
void SocketBus::AcceptHost(BusListener& listener) {
  int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0)
    return;
  if (listener.RefuseHost()) {
    close(fd);
    return;
  }
  const pid_t peer = PeerPid(fd);
  if (const std::optional<pid_t> holder = HeldAgainst(peer, listener)) {
    SendGreeting(fd, holder);
    close(fd);
    return;
  }
  SendGreeting(fd, std::nullopt);
  if (guests_.size() >= kMaxGuests) {
    close(guests_.front().fd);
    guests_.erase(guests_.begin());
  }
  guests_.push_back({fd, peer});
}

// A guest's claim makes it the host unless the box is held; anything else, or a guest that
// closes, drops it alone.
void SocketBus::HearGuest(int fd, BusListener& listener) {
  const auto guest = std::find_if(guests_.begin(), guests_.end(),
                                  [fd](const Guest& entry) { return entry.fd == fd; });
  if (guest == guests_.end())
    return;
  std::uint8_t message[hidlink::kReportSize + 1];
  const ssize_t received = recv(fd, message, sizeof message, MSG_DONTWAIT);
  if (received < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  const pid_t peer = guest->pid;
  guests_.erase(guest);
  if (received != 1 || message[0] != hidlink::wire::kClaim) {
    close(fd);
    return;
  }
  if (const std::optional<pid_t> holder = HeldAgainst(peer, listener)) {
    SendGreeting(fd, holder);
    close(fd);
    return;
  }
  send(fd, &hidlink::wire::kClaimGranted, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  host_fd_ = fd;
  host_pid_ = peer;
  if (reserved_ && reserved_->until)
    reserved_.reset();  // back on the bus, and with the process it was kept for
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
