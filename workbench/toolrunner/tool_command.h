// A console tool's command line as the workbench runs it, the runner's result codes and options,
// and how a run ended. See toolrunner/tool_runner.h for the contract of a run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace workbench {

class CancelFlag;

inline constexpr int32_t kToolRunning = 99;
inline constexpr int32_t kToolNotStarted = 97;
inline constexpr int32_t kToolNoExitCode = 98;

// The descriptor number the tool finds its progress channel at.
inline constexpr int kProgressChannelFd = 3;

// The bound of a run whose caller sets none: far beyond any normal run of the kit's tools.
inline constexpr std::chrono::milliseconds kDefaultToolTimeLimit{10 * 60 * 1000};
// How long a timed-out tool has to end after SIGTERM before it is killed.
inline constexpr std::chrono::milliseconds kToolTerminateGrace{2000};

// `QuotedShortPath`: a double quote, the folder (POSIX has no short form: the path itself), the
// name, a double quote and one blank. `folder` ends with '/' when a name follows.
std::string QuotedShortPath(const std::string& folder, const std::string& name);

// The path of the kit's console tool `name` in the bin/ folder of `program_folder` (which ends
// with '/'), with the platform's program suffix (".exe" on Windows).
std::string ToolProgramPath(const std::string& program_folder, const std::string& name);

// One tool command: the argument vector that is started and the text shown for it.
class ToolCommand {
 public:
  // The program or another path: one argument, shown as QuotedShortPath does.
  void AddQuotedPath(const std::string& path);
  // A word shown unquoted (a switch, a number), followed by one blank when `blank_after`.
  void AddWord(const std::string& word, bool blank_after);
  // The longest the run may take before the tool is ended; a limit of 0 or less is refused
  // in favour of the default.
  void SetTimeLimit(std::chrono::milliseconds limit);
  // How long the tool has after SIGTERM (a cancel, the bound) before it is killed; for a tool
  // that finishes the chip it works first. kToolTerminateGrace unless set.
  void SetTerminateGrace(std::chrono::milliseconds grace) { terminate_grace_ = grace; }
  // Asks the runner for a progress channel, passed to the tool as `option` and the
  // descriptor's number in front of its other arguments. The shown text does not change.
  void AddProgressChannel(const std::string& option) { progress_option_ = option; }
  // Ends the run when `cancel` is raised; the flag must outlive the run.
  void SetCancelFlag(const CancelFlag* cancel) { cancel_ = cancel; }
  // The tool's standard output is kept for the caller (at most `limit` bytes), its errors are
  // dropped; in debug mode too.
  void CaptureOutput(size_t limit) { output_limit_ = limit; }
  // In debug mode the runner shows the command line before the tool starts, unless the caller
  // has shown it already (with others of a batch).
  void SetCommandLineShown(bool shown) { command_line_shown_ = shown; }

  const std::vector<std::string>& Arguments() const { return arguments_; }
  const std::string& Text() const { return text_; }
  std::chrono::milliseconds TimeLimit() const { return time_limit_; }
  std::chrono::milliseconds TerminateGrace() const { return terminate_grace_; }
  const std::string& ProgressOption() const { return progress_option_; }
  const CancelFlag* Cancellation() const { return cancel_; }
  size_t OutputLimit() const { return output_limit_; }
  bool CommandLineShown() const { return command_line_shown_; }

 private:
  std::vector<std::string> arguments_;
  std::string text_;
  std::string progress_option_;
  std::chrono::milliseconds time_limit_ = kDefaultToolTimeLimit;
  std::chrono::milliseconds terminate_grace_ = kToolTerminateGrace;
  const CancelFlag* cancel_ = nullptr;
  size_t output_limit_ = 0;
  bool command_line_shown_ = false;
};

// The process exit code as the workbench sees it, from a waitpid() status.
int32_t ToolExitCodeOfStatus(int wait_status);

struct ToolRunOptions {
  bool debug_mode = false;
  // Debug mode only: shows the command line (the "Thread!" box) before the tool starts.
  std::function<void(const std::string& command_line)> show_command_line;
  // Debug mode only: when not empty, the tool's output is appended to this file.
  std::string debug_output_path;
};

// How a run ended.
struct ToolRunEnd {
  int32_t result = kToolNotStarted;  // the tool's exit code, or 97 / 98
  bool timed_out = false;            // ended by the runner at the command's time limit
  bool cancelled = false;            // ended (or not started) because its flag was raised
  // After a timed-out run, what happened in words: "voxwriter did not end within 74 s and was
  // stopped." (the program's file name and the bound); otherwise empty text.
  std::string time_out_text;
  std::vector<std::string> notes;  // the progress channel's lines that were not counts
  std::string output;              // a command that captures output: what the tool wrote
};

// ToolRunEnd::time_out_text of `command`.
std::string ToolTimeOutText(const ToolCommand& command);

}  // namespace workbench
