// The box on its bus: a Unix-domain seqpacket socket that one host at a time connects to. It
// greets each host (USB identity, refused input-buffer counts, serial number), feeds its
// requests to the box,
// sends one reply per request carrying the result of the request before, and leaves and rejoins
// the bus when the box switches between application and boot code.
#pragma once

#include <csignal>
#include <optional>
#include <string>

#include "box.h"
#include "reply_queue.h"

namespace voxbox {

class BoxServer {
 public:
  BoxServer(const BoxOptions& options, Box& box);
  ~BoxServer();
  BoxServer(const BoxServer&) = delete;
  BoxServer& operator=(const BoxServer&) = delete;

  // Puts the socket in place. False with a message in `error`.
  bool Start(std::string& error);
  // Serves until `stop_requested` turns non-zero (SIGTERM, SIGINT); those signals must be
  // blocked by the caller, they are let through only while waiting.
  void Run(const volatile std::sig_atomic_t& stop_requested);

 private:
  bool Offer();
  void Withdraw();
  void AcceptHost();
  void DropHost();
  void DropNewcomer();
  void TakeNewcomer();
  void HearNewcomer();
  void ReceiveFromHost();
  void HandleRequest(const Payload& request, Clock::time_point now);
  void SendDueReplies(Clock::time_point now);
  void FinishSwitch(Clock::time_point now);
  void SendHello(int fd);
  std::optional<std::chrono::nanoseconds> WaitTime(Clock::time_point now) const;

  const BoxOptions& options_;
  Faults faults_;
  Box& box_;
  ReplyQueue replies_;
  int listen_fd_ = -1;
  int host_fd_ = -1;
  // A newer connection, greeted, that takes the box over with its first message; one that only
  // reads the greeting (a host learning the serial number) leaves the host alone.
  int newcomer_fd_ = -1;
  Payload last_result_{};
  std::optional<Mode> switching_to_;
  std::optional<Clock::time_point> rejoin_at_;
};

}  // namespace voxbox
