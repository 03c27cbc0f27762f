// The box on a Unix-domain seqpacket socket that one host at a time holds. It greets each
// connection (USB identity, refused input-buffer counts, serial number); a connection becomes the
// host by claiming the box, so one that only reads the greeting (to learn the serial number)
// disturbs nobody. While the box is held, a new connection or a claim is told the holder's
// process ID and closed; a box that switches between application and boot code stays kept for
// the process whose host switched it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "box_bus.h"
#include "box_options.h"

struct sockaddr_un;

namespace voxbox {

// Fills a Unix-domain socket address with `path`; false when the path is empty or too long.
bool FillAddress(const std::string& path, sockaddr_un& address);

class SocketBus : public BoxBus {
 public:
  explicit SocketBus(const BoxOptions& options);
  ~SocketBus() override;
  SocketBus(const SocketBus&) = delete;
  SocketBus& operator=(const SocketBus&) = delete;

  bool Join(std::string& error) override;
  void Leave() override;
  void KeepForHost() override;
  void Watch(std::vector<pollfd>& entries) const override;
  void Serve(const std::vector<pollfd>& entries, BusListener& listener) override;
  void Send(const Payload& reply) override;
  bool HostAcknowledgesReplies() const override { return true; }

 private:
  // A connection that has been greeted and has not claimed the box (yet).
  struct Guest {
    int fd;
    pid_t pid;
  };
  // The box kept for a process while it switches, until that process claims it again once the
  // box is back, ends, or `until` passes (set when the box is back).
  struct Reservation {
    pid_t pid;
    std::optional<std::chrono::steady_clock::time_point> until;
  };

  void AcceptHost(BusListener& listener);
  void HearGuest(int fd, BusListener& listener);
  std::optional<pid_t> HeldAgainst(pid_t peer, BusListener& listener);
  void DropHost(BusListener& listener);
  void DropGuests();
  void ReceiveFromHost(BusListener& listener);
  void SendGreeting(int fd, std::optional<pid_t> busy_holder);

  const BoxOptions& options_;
  int listen_fd_ = -1;
  int host_fd_ = -1;
  pid_t host_pid_ = 0;  // 0 when the system did not say
  std::vector<Guest> guests_;
  std::optional<Reservation> reserved_;
};

}  // namespace voxbox
