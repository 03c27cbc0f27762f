#include "toolio/signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace toolio {
namespace {

constexpr int kSlots = 16;
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A slot is claimed (1), then filled and armed (2); the handler only reads armed slots, and a
// path never changes while its slot is armed.
struct Slot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
Slot slots[kSlots];

void RemoveAndEnd(int signal_number) {
  for (Slot& slot : slots)
    if (slot.state.load() == 2)
      unlink(slot.path);
  // The handler was installed to run once (SA_RESETHAND): this ends the process as the signal
  // would have.
  raise(signal_number);
}

}  // namespace

void RemoveTemporariesOnSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true))
    return;
  for (int signal_number : kTerminationSignals) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int other : kTerminationSignals)
      sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
}

int RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX)
    return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1))
      continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(2);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0 && slot < kSlots)
    slots[slot].state.store(0);
}

BlockedTerminationSignals::BlockedTerminationSignals() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal_number : kTerminationSignals)
    sigaddset(&blocked, signal_number);
  pthread_sigmask(SIG_BLOCK, &blocked, &saved_);
}

BlockedTerminationSignals::~BlockedTerminationSignals() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace toolio
