// Report timing and ordering: each report takes `report_us` to travel in each direction, one
// after another on each direction's line, and at most `capacity` replies may be in flight (sent
// but not yet taken by the host) before the box loses the order of its answers.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include "box.h"

namespace voxbox {

using Clock = std::chrono::steady_clock;

class ReplyQueue {
 public:
  ReplyQueue(int report_us, int capacity);

  // Forgets everything in flight (a new connection).
  void Reset();
  // True while another reply keeps its place in the order.
  bool KeepsOrder() const { return in_flight_ < capacity_; }
  // A request arrived at `now`; its reply leaves after both lines' delays plus `stall`.
  void Schedule(Clock::time_point now, const Payload& reply, std::chrono::milliseconds stall);
  // The host took one reply.
  void ReplyTaken();

  std::optional<Clock::time_point> NextDue() const;
  // Takes the first reply whose time has come.
  bool PopDue(Clock::time_point now, Payload& reply);
  bool Empty() const { return pending_.empty(); }

 private:
  struct Scheduled {
    Clock::time_point due;
    Payload reply;
  };

  std::chrono::microseconds report_time_;
  int capacity_;
  int in_flight_ = 0;
  Clock::time_point inbound_free_{};
  Clock::time_point outbound_free_{};
  std::deque<Scheduled> pending_;
};

}  // namespace voxbox
