/*
 * Sorts the notes of a voxwriter run by kind and turns the way the run ended into a word, a
 * verdict and a reason. The parsed notes travel in a WriterRunEnding beside the exit code.
 * OutcomeWord settles the outcome from both, and VerdictOf only translates that word, so the two
 * cannot disagree. FailureReason looks at the ending by itself, and no state is kept between
 * calls.
 */
#include "writerpage/writer_run_notes.h"

#include "kitformat/progress_words.h"
#include "kitformat/tool_exit_codes.h"
#include "prodlog/production_log.h"
#include "toolrunner/tool_runner.h"

namespace workbench {

namespace {

// Leaves `value` alone when the line is of another kind, so a field keeps what an earlier note
// gave it.
bool TakeNote(const std::string& line, std::string_view word, std::string& value) {
  std::optional<std::string> text = kitformat::NoteText(line, word);
  if (!text)
    return false;
  value = std::move(*text);
  return true;
}

}  // namespace

WriterRunNotes ParseWriterRunNotes(const std::vector<std::string>& notes) {
  WriterRunNotes parsed;
  for (const std::string& line : notes) {
    // The first kind that matches ends the chain, so a line fills at most one field. With "chip
    // none" followed later by "chip eVOX21", `chip` ends as "eVOX21".
    if (TakeNote(line, kitformat::kNoteChip, parsed.chip) ||
        TakeNote(line, kitformat::kNoteResult, parsed.result) ||
        TakeNote(line, kitformat::kNoteBox, parsed.box) ||
        TakeNote(line, kitformat::kNoteFirmware, parsed.firmware) ||
        TakeNote(line, kitformat::kNoteDetection, parsed.detection))
      continue;
    TakeNote(line, kitformat::kNoteReason, parsed.reason);
  }
  return parsed;
}

std::string OutcomeWord(const WriterRunEnding& ending) {
  return prodlog::ResultOfRun(ending.result, ending.notes.chip, ending.notes.result);
}

// A word without a branch here, "failed" included, becomes kFail, so an unfamiliar outcome is
// never shown as a pass.
VerdictKind VerdictOf(const WriterRunEnding& ending) {
  const std::string word = OutcomeWord(ending);
  if (word == kitformat::kResultPassed)
    return VerdictKind::kPass;
  if (word == kitformat::kResultCompleted)
    return VerdictKind::kCompleted;
  if (word == kitformat::kResultAlreadyProgrammed)
    return VerdictKind::kSameImage;
  if (word == prodlog::kResultWrongChip)
    return VerdictKind::kWrongChip;
  if (word == prodlog::kResultNoBox)
    return VerdictKind::kNoBox;
  if (word == prodlog::kResultEmptySocket)
    return VerdictKind::kEmptySocket;
  return VerdictKind::kFail;
}

std::string VerdictWord(VerdictKind kind) {
  switch (kind) {
    case VerdictKind::kNone:
      return {};
    case VerdictKind::kPass:
      return "PASS";
    case VerdictKind::kCompleted:
      return "COMPLETED";
    case VerdictKind::kSameImage:
      return "SAME IMAGE";
    case VerdictKind::kFail:
      return "FAIL";
    case VerdictKind::kWrongChip:
      return "WRONG CHIP";
    case VerdictKind::kEmptySocket:
      return "NO CHIP";
    case VerdictKind::kNoBox:
      return "NO BOX";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return {};
}

// kWrongChip and kFail count as chip verdicts too: something was in the socket.
bool IsChipVerdict(VerdictKind kind) {
  return kind != VerdictKind::kNone && kind != VerdictKind::kEmptySocket &&
         kind != VerdictKind::kNoBox;
}

bool IsGoodVerdict(VerdictKind kind) {
  return kind == VerdictKind::kPass || kind == VerdictKind::kCompleted ||
         kind == VerdictKind::kSameImage;
}

// Goes from the most specific source to the least. A reason note on a run that exited with success
// is ignored.
std::string FailureReason(const WriterRunEnding& ending) {
  if (ending.result == writer::kExitSuccess)
    return {};
  if (!ending.notes.reason.empty())
    return ending.notes.reason;
  // Must come before the plain kToolNoExitCode test below: both endings carry the same code, and
  // only `timed_out` tells a stopped run from a killed one.
  if (ending.result == kToolNoExitCode && ending.timed_out)
    return ending.time_out_text;
  if (ending.result == kToolNotStarted)
    return "voxwriter could not be started.";
  if (ending.result == kToolNoExitCode)
    return "voxwriter ended without an exit code (it was killed).";
  // A code that is not in the table, or is there without a reason, falls through to the bare
  // number.
  if (const kitformat::VoxwriterExit* exit = kitformat::VoxwriterExitOf(ending.result);
      exit != nullptr && !exit->reason.empty())
    return std::string(exit->reason);
  return "voxwriter ended with code " + std::to_string(ending.result) + ".";
}

}  // namespace workbench
