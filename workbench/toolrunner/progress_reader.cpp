/*
 * Turns the raw bytes of a progress channel into counts and notes. Feed gathers bytes in pending_
 * until a line end, then ParseProgressLine decides whether the line is a count; other non-empty
 * lines go to KeepNote.
 */
#include "toolrunner/progress_reader.h"

#include <unistd.h>

#include <charconv>

namespace workbench {

namespace {

bool ReadNumber(std::string_view text, uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that doesn't fit, so "4x" fails on stop != end and a
  // number above 64 bits on the error.
  return !text.empty() && error == std::errc() && stop == end;
}

}  // namespace

std::optional<ProgressCounts> ParseProgressLine(std::string_view line) {
  const size_t slash = line.find('/');
  if (slash == std::string_view::npos)
    return std::nullopt;
  ProgressCounts counts;
  if (!ReadNumber(line.substr(0, slash), counts.done) ||
      !ReadNumber(line.substr(slash + 1), counts.total))
    return std::nullopt;
  if (counts.total == 0 || counts.done > counts.total)
    return std::nullopt;
  return counts;
}

std::optional<ProgressCounts> ProgressLines::Feed(std::string_view bytes) {
  std::optional<ProgressCounts> newest;
  for (const char byte : bytes) {
    if (byte != '\n') {
      // A line of 512 bytes still fits; the 513th byte discards it, and the rest is skipped up to
      // the next line end.
      if (pending_.size() >= kLongestLine) {
        pending_.clear();
        skipping_ = true;
      }
      if (!skipping_)
        pending_ += byte;
      continue;
    }
    if (!skipping_) {
      if (const auto counts = ParseProgressLine(pending_))
        newest = counts;
      else if (!pending_.empty())
        KeepNote();
    }
    pending_.clear();
    skipping_ = false;
  }
  return newest;
}

void ProgressLines::KeepNote() {
  // The two lists drop opposite ends: after 37 notes without a take, notes_ holds the first 32 and
  // new_notes_ the last 32.
  if (notes_.size() < kMostNotes)
    notes_.push_back(pending_);
  if (new_notes_.size() >= kMostNotes)
    new_notes_.erase(new_notes_.begin());
  new_notes_.push_back(pending_);
}

std::vector<std::string> ProgressLines::TakeNewNotes() {
  std::vector<std::string> taken;
  taken.swap(new_notes_);
  return taken;
}

std::optional<ProgressCounts> DrainProgress(int fd, ProgressLines& lines) {
  std::optional<ProgressCounts> newest;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0)
      return newest;
    if (const auto counts = lines.Feed(std::string_view(buffer, static_cast<size_t>(got))))
      newest = counts;
  }
}

}  // namespace workbench
