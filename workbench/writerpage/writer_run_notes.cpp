#include "writerpage/writer_run_notes.h"

#include "kitformat/progress_words.h"
#include "kitformat/tool_exit_codes.h"
#include "toolrunner/tool_runner.h"

namespace workbench {

namespace {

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
    if (TakeNote(line, kitformat::kNoteChip, parsed.chip) ||
        TakeNote(line, kitformat::kNoteResult, parsed.result))
      continue;
    TakeNote(line, kitformat::kNoteReason, parsed.reason);
  }
  return parsed;
}

std::string OutcomeWord(const WriterRunEnding& ending) {
  if (ending.result != writer::kExitSuccess)
    return kitformat::kResultFailed;
  if (ending.notes.result == kitformat::kResultAlreadyProgrammed ||
      ending.notes.result == kitformat::kResultCompleted)
    return ending.notes.result;
  return kitformat::kResultPassed;
}

VerdictKind VerdictOf(const WriterRunEnding& ending) {
  if (ending.result == writer::kExitSuccess) {
    const std::string word = OutcomeWord(ending);
    return word == kitformat::kResultAlreadyProgrammed ? VerdictKind::kSameImage
           : word == kitformat::kResultCompleted       ? VerdictKind::kCompleted
                                                       : VerdictKind::kPass;
  }
  if (ending.result == writer::kExitConnectionError)
    return VerdictKind::kNoBox;
  if (ending.result == writer::kExitChipError)
    return ending.notes.chip == "none" ? VerdictKind::kEmptySocket : VerdictKind::kWrongChip;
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
  return {};
}

bool IsChipVerdict(VerdictKind kind) {
  return kind != VerdictKind::kNone && kind != VerdictKind::kEmptySocket &&
         kind != VerdictKind::kNoBox;
}

bool IsGoodVerdict(VerdictKind kind) {
  return kind == VerdictKind::kPass || kind == VerdictKind::kCompleted ||
         kind == VerdictKind::kSameImage;
}

std::string FailureReason(const WriterRunEnding& ending) {
  if (ending.result == writer::kExitSuccess)
    return {};
  if (!ending.notes.reason.empty())
    return ending.notes.reason;
  if (ending.result == kToolNoExitCode && ending.timed_out)
    return ending.time_out_text;
  if (ending.result == kToolNotStarted)
    return "voxwriter could not be started.";
  if (ending.result == kToolNoExitCode)
    return "voxwriter ended without an exit code (it was killed).";
  if (const kitformat::VoxwriterExit* exit = kitformat::VoxwriterExitOf(ending.result);
      exit != nullptr && !exit->reason.empty())
    return std::string(exit->reason);
  return "voxwriter ended with code " + std::to_string(ending.result) + ".";
}

}  // namespace workbench
