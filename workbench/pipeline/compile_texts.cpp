#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/message_catalogue.h"
#include "pipeline/compile_pipeline.h"
#include "toolrunner/blocking_tool_runner.h"

namespace workbench {

std::string SpeakerCurrentWarningText(const MessageCatalogue& messages,
                                      const std::string& section) {
  const std::string first = messages.MessageText("Msg027") + "\n";
  if (section == "Z6")
    return first + messages.MessageText("Msg030");
  return first + messages.MessageText("Msg028") + "\n" + messages.MessageText("Msg029");
}

std::string ReplaceQuestionText(const MessageCatalogue& messages, const std::string& dat_path) {
  return messages.MessageText("Msg006") + "\"" + dat_path + "\"" + messages.MessageText("Msg007");
}

namespace {

// The last line of a tool's log that says something, without its line end.
std::string LastLogLine(const std::string& path) {
  // A log that cannot be opened gives no lines and so an empty result, which the caller turns into
  // a plain full stop.
  std::ifstream log(path, std::ios::binary);
  std::string line;
  std::string last;
  while (std::getline(log, line)) {
    // getline drops only the LF, so the CR of a CR LF end is cut here along with trailing spaces;
    // a line of nothing else counts as empty and "error 5 \r" becomes "error 5".
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    if (!line.empty())
      last = line;
  }
  return last;
}

}  // namespace

std::string CompileFailureText(const CompileOutcome& outcome, const std::string& temp_folder,
                               const std::string& dat_path) {
  const std::string code = " (result " + std::to_string(outcome.result) + ")";
  // The runner's own code for a tool that never started is told apart from a tool that ran and
  // failed.
  const std::string ended = outcome.result == kToolNotStarted ? " could not be started" : " failed";
  switch (outcome.failed_step) {
    case CompileStep::kScriptFiles:
      return "Writing the voice script " + temp_folder + "Script.txt failed" + code + ".";
    case CompileStep::kScriptCompiler:
      return "The script compiler qv7gen" + ended + code + ".";
    case CompileStep::kLinkScript:
      return "Writing the link script " + temp_folder + "result.lns failed" + code + ".";
    case CompileStep::kImageLinker: {
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::path(dat_path).parent_path();
      // A bare file name has an empty parent path and means the current folder, so it skips this
      // test.
      if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return "cannot create " + dat_path;
      const std::string said = LastLogLine(temp_folder + "VoxGen.log");
      return "The image linker voxgen" + ended + code + (said.empty() ? "." : ": " + said);
    }
    case CompileStep::kSetupLog:
      return "The image check or the setup log " + SetupLogPath(dat_path) + " failed" + code + ".";
    case CompileStep::kNone:
      break;
  }
  return "The compile failed" + code + ".";
}

}  // namespace workbench
