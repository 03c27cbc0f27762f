/*
 * Works out when each reply may leave and hands replies out in the order they were scheduled. A
 * popped reply still counts as in flight until ReplyTaken.
 */
#include "reply_queue.h"

#include <algorithm>

namespace voxbox {

ReplyQueue::ReplyQueue(int report_us, int capacity)
    : report_time_(report_us), capacity_(capacity) {}

void ReplyQueue::Reset() {
  in_flight_ = 0;
  pending_.clear();
  inbound_free_ = Clock::time_point{};
  outbound_free_ = Clock::time_point{};
}

void ReplyQueue::Schedule(Clock::time_point now, const Payload& reply,
                          std::chrono::milliseconds stall) {
  // With 1000 us per report and two requests at time 0, the first arrives at 1000 and is due at
  // 2000; the second arrives at 2000 and is due at 3000.
  Clock::time_point arrived = std::max(now, inbound_free_) + report_time_;
  inbound_free_ = arrived;
  Clock::time_point due = std::max(arrived, outbound_free_) + stall + report_time_;
  outbound_free_ = due;
  pending_.push_back({due, reply});
  ++in_flight_;
}

void ReplyQueue::ReplyTaken() {
  if (in_flight_ > 0)
    --in_flight_;
}

std::optional<Clock::time_point> ReplyQueue::NextDue() const {
  if (pending_.empty())
    return std::nullopt;
  return pending_.front().due;
}

bool ReplyQueue::PopDue(Clock::time_point now, Payload& reply) {
  if (pending_.empty() || pending_.front().due > now)
    return false;
  reply = pending_.front().reply;
  pending_.pop_front();
  return true;
}

}  // namespace voxbox
