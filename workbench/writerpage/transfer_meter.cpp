/*
 * Turns successive byte counts into a percentage and a line of text. The first usable count is
 * stored as the baseline, and later ones are measured against it, so the rate is an average since
 * the start. A meter therefore serves one transfer.
 */
#include "writerpage/transfer_meter.h"

#include <algorithm>
#include <cmath>

namespace workbench {

namespace {

constexpr auto kSettling = std::chrono::milliseconds(500);

}  // namespace

std::string GroupedDigits(uint64_t value) {
  std::string digits = std::to_string(value);
  // Working from the right keeps the remaining positions valid: 1234567 becomes 1234,567 and then
  // 1,234,567.
  for (size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return digits;
}

std::string DurationWords(int64_t seconds) {
  if (seconds < 60)
    return std::to_string(std::max<int64_t>(seconds, 0)) + " s";
  return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

TransferDisplay TransferMeter::Update(uint64_t done, uint64_t total, Clock::time_point now) {
  TransferDisplay display;
  if (total == 0)
    return display;
  done = std::min(done, total);
  // Whole percent, rounded down: 100 means finished, never almost.
  display.percent = static_cast<int>(static_cast<long double>(done) * 100 / total);
  display.text = GroupedDigits(done) + " of " + GroupedDigits(total) + " bytes, " +
                 std::to_string(display.percent) + "%";
  if (!first_time_) {
    first_time_ = now;
    first_done_ = done;
    return display;
  }
  const auto elapsed = now - *first_time_;
  // A count above the baseline keeps the subtraction from wrapping and the rate above zero. With
  // 20,000 of 100,000 bytes after 2 s from zero, 80,000 / 10,000 gives 8 s.
  if (done == total || elapsed < kSettling || done <= first_done_)
    return display;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double rate = static_cast<double>(done - first_done_) / seconds;
  const auto left = static_cast<int64_t>(std::ceil(static_cast<double>(total - done) / rate));
  display.text += ", about " + DurationWords(left) + " left";
  return display;
}

}  // namespace workbench
