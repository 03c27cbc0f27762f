/*
 * Keeps a command in two forms that grow together: the argument list for starting the process, and
 * a single text for display, where alone the quotes and separating blanks appear.
 */
#include "toolrunner/ToolRunner.h"

namespace kit {

std::string ToolProgramPath(const std::string& programFolder, const std::string& name) {
#ifdef _WIN32
  return programFolder + "bin/" + name + ".exe";
#else
  return programFolder + "bin/" + name;
#endif
}

std::string QuotedShortPath(const std::string& folder, const std::string& name) {
  return "\"" + folder + name + "\" ";
}

void ToolCommand::AddQuotedPath(const std::string& path) {
  arguments_.push_back(path);
  text_ += QuotedShortPath(path, "");
}

// `blankAfter` affects the text only: "-o" without a blank, then "x", reads "-ox" but stays two
// arguments.
void ToolCommand::AddWord(const std::string& word, bool blankAfter) {
  arguments_.push_back(word);
  text_ += word;
  if (blankAfter)
    text_ += ' ';
}

// Zero or a negative limit selects the default.
void ToolCommand::SetTimeLimit(std::chrono::milliseconds limit) {
  timeLimit_ = limit.count() > 0 ? limit : kDefaultToolTimeLimit;
}

}  // namespace kit
