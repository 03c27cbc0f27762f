// What a voxwriter run tells its caller besides the exit code, read from the notes of its
// progress channel ("chip eVOX21", "result already programmed", "reason ..."), and the words the
// page and the production log use for its outcome. The workbench never reads the tool's
// console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace workbench {

struct WriterRunNotes {
  std::string chip;    // the chip found in the socket ("eVOX21", "none"); empty: not told
  std::string result;  // "passed", "failed", "already programmed"; empty: not told
  std::string reason;  // why the run failed; empty: not told
};

// The last note of each kind wins; notes of other kinds are ignored.
WriterRunNotes ParseWriterRunNotes(const std::vector<std::string>& notes);

// How a run ended, as the runner saw it.
struct WriterRunEnding {
  int32_t result = 0;  // the tool's exit code, or the runner's 97 / 98
  bool timed_out = false;
  std::string time_out_text;  // the runner's words for a run it stopped
  WriterRunNotes notes;
};

// "passed", "already programmed" (a pass that wrote nothing) or "failed".
std::string OutcomeWord(const WriterRunEnding& ending);

// Why the run failed, in words: the tool's reason, else what the runner knows (time limit, a
// tool that could not start or was killed), else the meaning of the exit code. Empty for a pass.
std::string FailureReason(const WriterRunEnding& ending);

}  // namespace workbench
