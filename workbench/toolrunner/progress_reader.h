// The reading end of a tool's progress channel: "DONE/TOTAL" lines (decimal), as the kit's
// tools write them. Internal to the tool runner; hostile input is dropped line by line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workbench {

struct ProgressCounts {
  uint64_t done = 0;
  uint64_t total = 0;
};

// A line that is "DONE/TOTAL" with 0 < TOTAL and DONE <= TOTAL; nothing for any other line.
std::optional<ProgressCounts> ParseProgressLine(std::string_view line);

class ProgressLines {
 public:
  // Takes the next bytes of the channel; the newest valid count of the lines they complete.
  // A line longer than kLongestLine is dropped whole.
  std::optional<ProgressCounts> Feed(std::string_view bytes);

  static constexpr size_t kLongestLine = 64;

 private:
  std::string pending_;
  bool skipping_ = false;  // inside a line that grew too long
};

// Reads what the non-blocking descriptor `fd` holds now into `lines`; the newest valid count.
std::optional<ProgressCounts> DrainProgress(int fd, ProgressLines& lines);

}  // namespace workbench
