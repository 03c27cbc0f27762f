#include "box_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hidlink/emulator_wire.h"
#include "hidlink/writer_link.h"
#include "protocol/box_commands.h"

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

}  // namespace

BoxServer::BoxServer(const BoxOptions& options, Box& box)
    : options_(options), faults_(options.faults), box_(box),
      replies_(options.report_us, options.queue) {}

BoxServer::~BoxServer() {
  DropNewcomer();
  DropHost();
  Withdraw();
}

bool BoxServer::Start(std::string& error) {
  if (!Offer()) {
    error = "cannot listen on " + options_.socket_path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Binds under a temporary name and renames it, so the socket exists only once it listens.
bool BoxServer::Offer() {
  std::string temporary = options_.socket_path + ".new";
  sockaddr_un address{};
  if (!FillAddress(temporary, address))
    return false;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  unlink(temporary.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 4) != 0 || rename(temporary.c_str(), options_.socket_path.c_str()) != 0) {
    int error = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = error;
    return false;
  }
  listen_fd_ = fd;
  return true;
}

void BoxServer::Withdraw() {
  if (listen_fd_ < 0)
    return;
  close(listen_fd_);
  listen_fd_ = -1;
  unlink(options_.socket_path.c_str());
}

void BoxServer::DropHost() {
  if (host_fd_ >= 0)
    close(host_fd_);
  host_fd_ = -1;
  replies_.Reset();
  last_result_ = Payload{};
}

void BoxServer::DropNewcomer() {
  if (newcomer_fd_ >= 0)
    close(newcomer_fd_);
  newcomer_fd_ = -1;
}

void BoxServer::TakeNewcomer() {
  DropHost();
  host_fd_ = newcomer_fd_;
  newcomer_fd_ = -1;
}

void BoxServer::SendHello(int fd) {
  std::uint8_t hello[hidlink::wire::kMaxHelloSize] = {};
  std::memcpy(hello, hidlink::wire::kHelloMagic, sizeof hidlink::wire::kHelloMagic);
  hello[8] = static_cast<std::uint8_t>(options_.vendor_id);
  hello[9] = static_cast<std::uint8_t>(options_.vendor_id >> 8);
  hello[10] = static_cast<std::uint8_t>(options_.product_id);
  hello[11] = static_cast<std::uint8_t>(options_.product_id >> 8);
  hello[12] = faults_.refuse_all_buffers ? 1 : 0;
  std::size_t count = std::min(faults_.refused_buffers.size(), hidlink::wire::kMaxRefusedCounts);
  hello[13] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    hello[hidlink::wire::kHelloFixedSize + 2 * i] =
        static_cast<std::uint8_t>(faults_.refused_buffers[i]);
    hello[hidlink::wire::kHelloFixedSize + 2 * i + 1] =
        static_cast<std::uint8_t>(faults_.refused_buffers[i] >> 8);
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
void BoxServer::AcceptHost() {
  int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0)
    return;
  if (faults_.refuse_opens > 0) {
    --faults_.refuse_opens;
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
void BoxServer::HearNewcomer() {
  std::uint8_t first;
  ssize_t peeked = recv(newcomer_fd_, &first, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  if (peeked <= 0) {
    DropNewcomer();
    return;
  }
  TakeNewcomer();
  ReceiveFromHost();
}

// Takes what the host has sent so far, up to a bound so replies keep flowing.
void BoxServer::ReceiveFromHost() {
  constexpr int kMessagesPerWakeUp = 64;
  for (int i = 0; i < kMessagesPerWakeUp && host_fd_ >= 0; ++i) {
    std::uint8_t message[hidlink::kReportSize + 1];
    ssize_t received = recv(host_fd_, message, sizeof message, MSG_DONTWAIT);
    if (received < 0 && errno == EINTR)
      continue;
    if (received < 0 && errno == EAGAIN)
      return;
    if (received <= 0) {
      DropHost();
      return;
    }
    if (received == 1 && message[0] == hidlink::wire::kReplyTaken) {
      replies_.ReplyTaken();
      continue;
    }
    if (received != hidlink::kReportSize || message[0] != 0)
      continue;  // not a report of this box
    Payload request{};
    std::memcpy(request.data(), message + 1, request.size());
    HandleRequest(request, Clock::now());
  }
}

void BoxServer::HandleRequest(const Payload& request, Clock::time_point now) {
  if (switching_to_)
    return;  // leaving the bus: nothing more is heard
  std::uint8_t command = request[0];
  Mode mode = box_.CurrentMode();
  bool silent = false;
  for (RequestMatch& match : faults_.no_reply)
    silent = match.Hit(command, mode) || silent;
  std::chrono::milliseconds stall{0};
  for (StallFault& fault : faults_.stalls) {
    if (fault.match.Hit(command, mode))
      stall += std::chrono::milliseconds(fault.delay_ms);
  }

  Outcome outcome = box_.Execute(request);
  Payload reply = last_result_;
  if (replies_.KeepsOrder()) {
    last_result_ = outcome.result;
  } else {
    reply = outcome.result;  // overrun: this answer jumps the queue
  }
  if (!silent)
    replies_.Schedule(now, reply, stall);
  if (outcome.reenumerate_as) {
    switching_to_ = outcome.reenumerate_as;
    if (command == box::kRunApplication && faults_.broken_application)
      ++faults_.refuse_opens;  // the application does not come up once
  }
}

void BoxServer::SendDueReplies(Clock::time_point now) {
  Payload reply;
  while (replies_.PopDue(now, reply)) {
    if (host_fd_ < 0)
      continue;
    std::uint8_t report[hidlink::kReportSize];
    report[0] = 0;
    std::memcpy(report + 1, reply.data(), reply.size());
    // A host that stops reading loses reports, as a full input queue does.
    send(host_fd_, report, sizeof report, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
}

// Once the last reply is out, the box leaves the bus and rejoins after the re-enumeration delay.
void BoxServer::FinishSwitch(Clock::time_point now) {
  if (switching_to_ && replies_.Empty() && !rejoin_at_) {
    DropNewcomer();
    DropHost();
    Withdraw();
    box_.Restart(*switching_to_);
    rejoin_at_ = now + std::chrono::milliseconds(options_.reenumerate_ms);
  }
  if (rejoin_at_ && now >= *rejoin_at_) {
    rejoin_at_.reset();
    switching_to_.reset();
    if (!Offer())
      std::fprintf(stderr, "voxbox: cannot listen on %s again: %s\n", options_.socket_path.c_str(),
                   std::strerror(errno));
  }
}

// How long to wait for the host before the next timed event; nothing when none is due.
std::optional<std::chrono::nanoseconds> BoxServer::WaitTime(Clock::time_point now) const {
  std::optional<Clock::time_point> wake = replies_.NextDue();
  if (rejoin_at_ && (!wake || *rejoin_at_ < *wake))
    wake = rejoin_at_;
  if (switching_to_ && !rejoin_at_ && replies_.Empty())
    return std::chrono::nanoseconds(0);
  if (!wake)
    return std::nullopt;
  return std::clamp<std::chrono::nanoseconds>(*wake - now, std::chrono::nanoseconds(0),
                                              std::chrono::seconds(60));
}

void BoxServer::Run(const volatile std::sig_atomic_t& stop_requested) {
  sigset_t waiting_mask;
  sigemptyset(&waiting_mask);
  while (stop_requested == 0) {
    Clock::time_point now = Clock::now();
    SendDueReplies(now);
    FinishSwitch(now);
    pollfd entries[3];
    nfds_t count = 0;
    if (listen_fd_ >= 0)
      entries[count++] = {listen_fd_, POLLIN, 0};
    if (host_fd_ >= 0)
      entries[count++] = {host_fd_, POLLIN, 0};
    if (newcomer_fd_ >= 0)
      entries[count++] = {newcomer_fd_, POLLIN, 0};
    std::optional<std::chrono::nanoseconds> wait = WaitTime(now);
    timespec timeout{};
    if (wait) {
      timeout.tv_sec = static_cast<time_t>(wait->count() / 1000000000);
      timeout.tv_nsec = static_cast<long>(wait->count() % 1000000000);
    }
    int ready = ppoll(entries, count, wait ? &timeout : nullptr, &waiting_mask);
    if (ready <= 0)
      continue;
    // The host first, so a host that has gone is dropped before its newcomer is heard; the
    // listening socket last, so descriptors of this round are not reused under it.
    const int host = host_fd_;
    const int newcomer = newcomer_fd_;
    for (nfds_t i = 0; i < count; ++i) {
      if (entries[i].revents != 0 && entries[i].fd == host && host_fd_ == host)
        ReceiveFromHost();
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (entries[i].revents != 0 && entries[i].fd == newcomer && newcomer_fd_ == newcomer)
        HearNewcomer();
    }
    if (listen_fd_ >= 0 && entries[0].fd == listen_fd_ && entries[0].revents != 0)
      AcceptHost();
  }
}

}  // namespace voxbox
