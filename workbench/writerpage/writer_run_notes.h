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
  std::string chip;       // the chip found in the socket ("eVOX21", "none"); empty: not told
  std::string result;     // "passed", "failed", "already programmed", "completed"; empty: not told
  std::string reason;     // why the run failed; empty: not told
  std::string box;        // the serial of the box the run opened; empty: not told
  std::string firmware;   // its firmware release ("01.10"); empty: not told
  std::string detection;  // the chip's detection byte, two hex digits; empty: none answered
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

// The production log's result of the run (prodlog::ResultOfRun): "passed", "already
// programmed" (a pass that wrote nothing), "completed" (a chip cut off before, finished),
// "failed", "wrong chip", "no box" or "empty socket".
std::string OutcomeWord(const WriterRunEnding& ending);

// How a run ended for the chip in the socket, or why there was none.
enum class VerdictKind {
  kNone,
  kPass,
  kCompleted,
  kSameImage,  // the chip already held the image: verified, nothing written
  kFail,
  kWrongChip,    // a chip that is not the family named, or no chip the kit knows
  kEmptySocket,  // no chip answered
  kNoBox,        // no box could be opened (none attached, held by another program, old firmware)
};

VerdictKind VerdictOf(const WriterRunEnding& ending);

// The large word shown for a verdict: "PASS", "COMPLETED", "SAME IMAGE", "FAIL", "WRONG CHIP",
// "NO CHIP", "NO BOX"; empty for none.
std::string VerdictWord(VerdictKind kind);

// A verdict that is about a chip in the socket (the events without one are counted apart).
bool IsChipVerdict(VerdictKind kind);
// A verdict whose chip holds the image now.
bool IsGoodVerdict(VerdictKind kind);

// Why the run failed, in words: the tool's reason, else what the runner knows (time limit, a
// tool that could not start or was killed), else the meaning of the exit code. Empty for a pass.
std::string FailureReason(const WriterRunEnding& ending);

}  // namespace workbench
