#include "box_server.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "protocol/box_commands.h"

namespace voxbox {

BoxServer::BoxServer(const BoxOptions& options, Box& box, BoxBus& bus)
    : options_(options), faults_(options.faults), box_(box), bus_(bus),
      replies_(options.report_us, options.queue) {}

BoxServer::~BoxServer() { bus_.Leave(); }

bool BoxServer::Start(std::string& error) { return bus_.Join(error); }

void BoxServer::HostLeft() {
  replies_.Reset();
  last_result_ = Payload{};
}

void BoxServer::HostTookReply() { replies_.ReplyTaken(); }

bool BoxServer::RefuseHost() {
  if (faults_.refuse_opens <= 0)
    return false;
  --faults_.refuse_opens;
  return true;
}

void BoxServer::Replug() {
  HostLeft();
  leaving_ = true;
}

void BoxServer::HostSent(const Payload& request) {
  if (leaving_ || unplugged_)
    return;  // off the bus: nothing more is heard
  const Clock::time_point now = Clock::now();
  std::uint8_t command = request[0];
  Mode mode = box_.CurrentMode();
  bool silent = false;
  for (RequestMatch& match : faults_.no_reply)
    silent = match.Hit(command, mode) || silent;
  bool unplug = false;
  for (RequestMatch& match : faults_.unplug)
    unplug = match.Hit(command, mode) || unplug;
  if (unplug) {
    unplugged_ = true;
    bus_.Leave();
    HostLeft();
    return;
  }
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
    bus_.KeepForHost();
    leaving_ = true;
    restart_as_ = outcome.reenumerate_as;
    if (command == box::kRunApplication && faults_.broken_application)
      ++faults_.refuse_opens;  // the application does not come up once
  }
}

void BoxServer::SendDueReplies(Clock::time_point now) {
  Payload reply;
  while (replies_.PopDue(now, reply)) {
    bus_.Send(reply);
    if (!bus_.HostAcknowledgesReplies())
      replies_.ReplyTaken();
  }
}

// Once the last reply is out, the box leaves the bus and rejoins after the re-enumeration delay.
void BoxServer::FinishSwitch(Clock::time_point now) {
  if (leaving_ && replies_.Empty() && !rejoin_at_) {
    bus_.Leave();
    HostLeft();
    if (restart_as_)
      box_.Restart(*restart_as_);
    rejoin_at_ = now + std::chrono::milliseconds(options_.reenumerate_ms);
  }
  if (rejoin_at_ && now >= *rejoin_at_) {
    rejoin_at_.reset();
    leaving_ = false;
    restart_as_.reset();
    std::string error;
    if (!bus_.Join(error))
      std::fprintf(stderr, "voxbox: %s\n", error.c_str());
  }
}

// How long to wait for the host before the next timed event; nothing when none is due.
std::optional<std::chrono::nanoseconds> BoxServer::WaitTime(Clock::time_point now) const {
  std::optional<Clock::time_point> wake = replies_.NextDue();
  if (rejoin_at_ && (!wake || *rejoin_at_ < *wake))
    wake = rejoin_at_;
  if (leaving_ && !rejoin_at_ && replies_.Empty())
    return std::chrono::nanoseconds(0);
  if (!wake)
    return std::nullopt;
  return std::clamp<std::chrono::nanoseconds>(*wake - now, std::chrono::nanoseconds(0),
                                              std::chrono::seconds(60));
}

void BoxServer::Run(const volatile std::sig_atomic_t& stop_requested, ControlSocket* control,
                    ChipSocket* socket) {
  sigset_t waiting_mask;
  sigemptyset(&waiting_mask);
  std::vector<pollfd> entries;
  while (stop_requested == 0) {
    Clock::time_point now = Clock::now();
    SendDueReplies(now);
    FinishSwitch(now);
    entries.clear();
    bus_.Watch(entries);
    const std::size_t bus_entries = entries.size();
    if (control != nullptr)
      control->Watch(entries);
    std::optional<std::chrono::nanoseconds> wait = WaitTime(now);
    timespec timeout{};
    if (wait) {
      timeout.tv_sec = static_cast<time_t>(wait->count() / 1000000000);
      timeout.tv_nsec = static_cast<long>(wait->count() % 1000000000);
    }
    int ready = ppoll(entries.data(), entries.size(), wait ? &timeout : nullptr, &waiting_mask);
    if (ready <= 0)
      continue;
    if (control != nullptr && socket != nullptr)
      control->Serve(entries, *socket);
    entries.resize(bus_entries);
    bus_.Serve(entries, *this);
  }
}

}  // namespace voxbox
