// How far a voxwriter run has got, for a program watching it: the console's progress line is
// for people, this is for machines.
//
// ProgressChannel writes lines "DONE/TOTAL\n" (decimal numbers) to a file descriptor that the
// caller opened for writing: TOTAL is the number of chip bytes the whole run moves (a program
// run writes the range and reads it back, so twice the range), DONE the bytes whose replies
// have come back so far. The first line is "0/TOTAL"; later lines come about every 1024 bytes
// and when DONE reaches TOTAL. DONE never falls; TOTAL changes when a run learns on the way what
// it has to move (a chip that turns out to hold part of the image).
//
// Beside the counts the channel carries what a watching program needs to tell the user, one
// line each, a word and its text (never "DONE/TOTAL", so a reader of counts skips them); the
// words are those of kitformat/progress_words.h.
//
// The channel never changes the run: a line the reader has no room for is dropped (a later one
// says more), a reader that has gone away ends the channel quietly (no SIGPIPE), and no write
// ever waits.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace writer {

// Receives the bytes of each reply of a pipelined run as it comes back.
class TransferProgress {
 public:
  virtual ~TransferProgress() = default;
  virtual void BytesDone(uint32_t count) = 0;
};

class ProgressChannel : public TransferProgress {
 public:
  // Whether `fd` can carry the channel: open for writing, and not standard input or output
  // (the console's output stays what it is).
  static bool Usable(int fd);

  // -1: no channel; every call is then a no-op.
  explicit ProgressChannel(int fd = -1) : fd_(fd) {}

  // Starts the count: DONE 0 of `total` bytes; writes the first line.
  void Plan(uint64_t total);
  // The run learnt what it moves after all: TOTAL becomes `total` (never below DONE), DONE stays.
  void Replan(uint64_t total);
  void BytesDone(uint32_t count) override;
  // One note: `word`, a blank and `text` (line breaks in it become blanks). Kept for Told
  // even without a channel.
  void Tell(const char* word, const std::string& text);
  // The text of the last note of `word`, empty when none was told.
  std::string Told(const char* word) const;

  uint64_t Done() const { return done_; }

 private:
  void WriteCount();

  int fd_;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  uint64_t last_written_ = 0;
  std::map<std::string, std::string> told_;
};

}  // namespace writer
