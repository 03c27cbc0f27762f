// The box on its bus (box_bus.h): feeds each host's requests to the box, sends one reply per
// request carrying the result of the request before, and leaves and rejoins the bus when the box
// switches between application and boot code. The faults of the box's timing and presence live
// here, whatever the bus.
#pragma once

#include <csignal>
#include <optional>
#include <string>

#include "box.h"
#include "box_bus.h"
#include "control_socket.h"
#include "reply_queue.h"

namespace voxbox {

class BoxServer : private BusListener {
 public:
  BoxServer(const BoxOptions& options, Box& box, BoxBus& bus);
  ~BoxServer();
  BoxServer(const BoxServer&) = delete;
  BoxServer& operator=(const BoxServer&) = delete;

  // Puts the box on its bus. False with a message in `error`.
  bool Start(std::string& error);
  // Serves until `stop_requested` turns non-zero (SIGTERM, SIGINT); those signals must be
  // blocked by the caller, they are let through only while waiting. Commands on `control`, when
  // given, change the chip in `socket` between two requests.
  void Run(const volatile std::sig_atomic_t& stop_requested, ControlSocket* control = nullptr,
           ChipSocket* socket = nullptr);

 private:
  void HostSent(const Payload& request) override;
  void HostTookReply() override;
  void HostLeft() override;
  bool RefuseHost() override;
  void Replug() override;

  void SendDueReplies(Clock::time_point now);
  void FinishSwitch(Clock::time_point now);
  std::optional<std::chrono::nanoseconds> WaitTime(Clock::time_point now) const;

  const BoxOptions& options_;
  Faults faults_;
  Box& box_;
  BoxBus& bus_;
  ReplyQueue replies_;
  Payload last_result_{};
  // Off the bus once the replies still due are out: to come back (running `restart_as_`, when
  // set) after the re-enumeration delay.
  bool leaving_ = false;
  std::optional<Mode> restart_as_;
  std::optional<Clock::time_point> rejoin_at_;
  // Unplugged by a fault: off the bus for good.
  bool unplugged_ = false;
};

}  // namespace voxbox
