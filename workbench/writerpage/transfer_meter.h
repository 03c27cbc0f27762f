// What the Writer page's progress bar shows of a running transfer: the tool's counts of bytes
// done of the total turned into a percentage and a line of text with the time left. Plain C++,
// no widgets; the clock is the caller's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace workbench {

struct TransferDisplay {
  int percent = 0;   // 0..100, whole percent done (100 only when all is done)
  std::string text;  // "12,288 of 131,072 bytes, 9%, about 41 s left"
};

class TransferMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // A new count at `now`; `total` above 0 and `done` not above it (as the runner passes them).
  // The time left is estimated from the rate since the first count, once half a second and some
  // bytes have gone by; until then the text leaves it out.
  TransferDisplay Update(uint64_t done, uint64_t total, Clock::time_point now);

 private:
  std::optional<Clock::time_point> first_time_;
  uint64_t first_done_ = 0;
};

// 131072 -> "131,072".
std::string GroupedDigits(uint64_t value);

// 41 -> "41 s", 125 -> "2 min 5 s".
std::string DurationWords(int64_t seconds);

}  // namespace workbench
