/*
 * Keeps a command in two parallel forms: the argument vector that is executed and the text that is
 * displayed. Both Add methods extend the two together, so quotes and blanks in the text never
 * reach the tool. The time-out message is built from the same command.
 */
#include "toolrunner/tool_command.h"

#include <chrono>

namespace workbench {

std::string ToolProgramPath(const std::string& program_folder, const std::string& name) {
#ifdef _WIN32
  return program_folder + "bin/" + name + ".exe";
#else
  return program_folder + "bin/" + name;
#endif
}

std::string QuotedShortPath(const std::string& folder, const std::string& name) {
  return "\"" + folder + name + "\" ";
}

void ToolCommand::AddQuotedPath(const std::string& path) {
  arguments_.push_back(path);
  text_ += QuotedShortPath(path, "");
}

void ToolCommand::AddWord(const std::string& word, bool blank_after) {
  arguments_.push_back(word);
  text_ += word;
  if (blank_after)
    text_ += ' ';
}

void ToolCommand::SetTimeLimit(std::chrono::milliseconds limit) {
  time_limit_ = limit.count() > 0 ? limit : kDefaultToolTimeLimit;
}

std::string ToolTimeOutText(const ToolCommand& command) {
  const std::string program = command.Arguments().empty() ? "" : command.Arguments().front();
  // With no '/', npos + 1 wraps to 0 and the whole name stays.
  const std::string name = program.substr(program.find_last_of('/') + 1);
  // Rounded up, so 500 ms reads as 1 s, not 0 s.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(command.TimeLimit()).count();
  return name + " did not end within " + std::to_string(seconds) + " s and was stopped.";
}

}  // namespace workbench
