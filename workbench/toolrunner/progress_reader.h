// The reading end of a tool's progress channel: "DONE/TOTAL" lines (decimal), as the kit's
// tools write them, and the tool's other lines (its notes: "chip eVOX21", "reason ..."), kept
// for the caller. Internal to the tool runner; hostile input is dropped line by line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The completed lines that are not counts, in order: at most kMostNotes, none empty.
  const std::vector<std::string>& Notes() const { return notes_; }
  // The notes completed since the last call, also beyond kMostNotes (a tool that runs for a
  // shift tells on); at most kMostNotes are kept between two calls.
  std::vector<std::string> TakeNewNotes();

  static constexpr size_t kLongestLine = 512;
  static constexpr size_t kMostNotes = 32;

 private:
  void KeepNote();

  std::string pending_;
  std::vector<std::string> notes_;
  std::vector<std::string> new_notes_;
  bool skipping_ = false;  // inside a line that grew too long
};

// Reads what the non-blocking descriptor `fd` holds now into `lines`; the newest valid count.
std::optional<ProgressCounts> DrainProgress(int fd, ProgressLines& lines);

}  // namespace workbench
