/*
 * Turns the note lines of a voxwriter run into fields, then into an outcome word and a failure
 * sentence. The parsed notes travel in WriterRunEnding beside the exit code. Both wording
 * functions test the exit code first, so a note can refine a result but cannot turn a failure into
 * a pass.
 */
#include "writerpage/writer_run_notes.h"

#include <string_view>

#include "kitfiles/tool_exit_codes.h"
#include "toolrunner/tool_runner.h"

namespace workbench {

namespace {

// The space after `word` is required, so "chips 3" is not a "chip" note. The length test comes
// first and keeps the index in range; `value` stays untouched on false.
bool TakeNote(const std::string& line, std::string_view word, std::string& value) {
  if (line.size() <= word.size() || line.compare(0, word.size(), word) != 0 ||
      line[word.size()] != ' ')
    return false;
  value = line.substr(word.size() + 1);
  return true;
}

}  // namespace

WriterRunNotes ParseWriterRunNotes(const std::vector<std::string>& notes) {
  WriterRunNotes parsed;
  for (const std::string& line : notes) {
    if (TakeNote(line, "chip", parsed.chip) || TakeNote(line, "result", parsed.result))
      continue;
    TakeNote(line, "reason", parsed.reason);
  }
  return parsed;
}

std::string OutcomeWord(const WriterRunEnding& ending) {
  if (ending.result != writer::kExitSuccess)
    return "failed";
  return ending.notes.result == "already programmed" ? "already programmed" : "passed";
}

std::string FailureReason(const WriterRunEnding& ending) {
  if (ending.result == writer::kExitSuccess)
    return {};
  if (!ending.notes.reason.empty())
    return ending.notes.reason;
  // Without the time-out flag the same code falls through to the switch and reads as a killed
  // tool.
  if (ending.result == kToolNoExitCode && ending.timed_out)
    return ending.time_out_text;
  switch (ending.result) {
    case kToolNotStarted:
      return "voxwriter could not be started.";
    case kToolNoExitCode:
      return "voxwriter ended without an exit code (it was killed).";
    case writer::kExitConnectionError:
      return "No writer box could be opened.";
    case writer::kExitChipError:
      return "No chip this tool can work was found in the socket.";
    case writer::kExitFunctionError:
      return "The chip failed the operation.";
    default:
      return "voxwriter ended with code " + std::to_string(ending.result) + ".";
  }
}

}  // namespace workbench
