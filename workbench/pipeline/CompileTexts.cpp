/*
 * Puts together the texts shown around a compile: the speaker warning, the replace question and
 * the failure reason. The first two join catalogue entries with the caller's values. The failure
 * reason is chosen by the step that failed, and for the linker it also draws on the log left in
 * the temp folder.
 */
#include "pipeline/CompilePipeline.h"

#include "toolrunner/ToolRunner.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace kit {

bool NeedsSpeakerCurrentWarning(const std::string& voiceOutput) {
  // "VOUT[PWM] - Level 2": "PWM" at characters 6 to 8, the level digit at character 19.
  if (voiceOutput.size() < 8 || voiceOutput.compare(5, 3, "PWM") != 0)
    return false;
  // Only a '1' at index 18 avoids the warning: "VOUT[PWM] - Level 1" gives false, while
  // "VOUT[PWM]", too short to hold a level, gives true.
  return voiceOutput.size() < 19 || voiceOutput[18] != '1';
}

std::string SpeakerCurrentWarningText(const CompileCatalogue& catalogue, const std::string& section) {
  const std::string first = catalogue.MessageText("Msg027") + "\n";
  // Section "Z6" gets one closing line after Msg027; other sections, an empty one included, get
  // two.
  if (section == "Z6")
    return first + catalogue.MessageText("Msg030");
  return first + catalogue.MessageText("Msg028") + "\n" + catalogue.MessageText("Msg029");
}

std::string ReplaceQuestionText(const CompileCatalogue& catalogue, const std::string& datPath) {
  return catalogue.MessageText("Msg006") + "\"" + datPath + "\"" + catalogue.MessageText("Msg007");
}

namespace {

// The last line of a tool's log that says something, without its line end.
std::string LastLogLine(const std::string& path) {
  // Binary mode may leave the '\r' of a line end in place, so the loop strips it along with
  // trailing spaces. "Done\r\n \r\n" yields "Done"; a log that cannot be opened yields an empty
  // string.
  std::ifstream log(path, std::ios::binary);
  std::string line;
  std::string last;
  while (std::getline(log, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    if (!line.empty())
      last = line;
  }
  return last;
}

}  // namespace

std::string CompileFailureText(const CompileOutcome& outcome, const std::string& tempFolder,
                               const std::string& datPath) {
  const std::string code = " (result " + std::to_string(outcome.result) + ")";
  // Used just for the two tools run in their own steps, where not starting differs from running
  // and failing.
  const std::string ended = outcome.result == kToolNotStarted ? " could not be started" : " failed";
  switch (outcome.failedStep) {
    case CompileStep::kScriptFiles:
      return "Writing the voice script " + tempFolder + "Script.txt failed" + code + ".";
    case CompileStep::kScriptCompiler:
      return "The script compiler qv7gen" + ended + code + ".";
    case CompileStep::kLinkScript:
      return "Writing the link script " + tempFolder + "result.lns failed" + code + ".";
    case CompileStep::kImageLinker: {
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::path(datPath).parent_path();
      // Checked before the log, so a missing target folder is named directly. A bare file name has
      // an empty parent and skips the check.
      if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return "cannot create " + datPath;
      const std::string said = LastLogLine(tempFolder + "VoxGen.log");
      // The log's last line follows a colon; without one the sentence simply ends.
      return "The image linker voxgen" + ended + code + (said.empty() ? "." : ": " + said);
    }
    case CompileStep::kSetupLog:
      return "The image check or the setup log " + SetupLogPath(datPath) + " failed" + code + ".";
    // Leaves the switch for the general text below, which still carries the result code.
    case CompileStep::kNone:
      break;
  }
  return "The compile failed" + code + ".";
}

}  // namespace kit
