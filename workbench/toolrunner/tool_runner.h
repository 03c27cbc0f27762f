// The workbench's tool runner: runs one console tool of the kit at a time in a child process,
// waits for it on a worker thread and hands its exit code back through `ToolResult`, while the
// calling (user-interface) thread keeps processing its events without spinning a core.
//
// Contract:
// - A tool is started from an argument vector (program path first), never from a re-split
//   text, so a path with blanks, quotes or non-ASCII letters reaches the tool unchanged.
//   `ToolCommandLine` is the same command as one text, shown in debug mode only.
// - Results: the tool's exit code as a signed number (POSIX keeps 8 bits, so a status of
//   128..255 is mapped back to status - 256: a tool's -5 arrives as -5); kToolNotStarted (97)
//   when the program cannot be started; kToolNoExitCode (98) when it ended without an exit
//   code (killed by a signal) or the wait for it failed. kToolRunning (99) only while it runs.
// - Every run has an upper bound (`ToolCommand::SetTimeLimit`, kDefaultToolTimeLimit unless
//   the caller computes one from the work). A tool still running then is ended (SIGTERM, and
//   SIGKILL after kToolTerminateGrace): the run gives kToolNoExitCode (98), like any tool that
//   ends without an exit code, and `TimedOut()` is true until the next run, so the caller can
//   say in words what happened.
// - Outside debug mode the tool's console is hidden: its standard input, output and error are
//   the null device, so a tool that asks a question reads end of input instead of waiting
//   forever. In debug mode the tool shares the workbench's console (or appends its output to
//   `ToolRunOptions::debug_output_path` when that is set), and `show_command_line` is called with
//   `ToolCommandLine` before the tool starts; the run waits until it returns.
// - No descriptor of the workbench other than the three standard ones reaches the tool, except
//   the write end of the progress channel of a command that asks for one
//   (`ToolCommand::AddProgressChannel`): the tool then gets the option and kProgressChannelFd
//   after its program path, and writes "DONE/TOTAL" lines there that the waiting thread reads
//   in each round of the wait and hands to the run's ProgressCounter. The exit code stays the only
//   verdict: lines that are missing or malformed change nothing but the progress shown. The
//   channel's other lines (a tool's notes, such as voxwriter's "reason ...") are kept for the
//   caller after the run (`ChannelNotes`).
// - A command may carry a CancelFlag (`ToolCommand::SetCancelFlag`): when it is raised the tool
//   is ended as a timed-out one is, at once; the run gives kToolNoExitCode (98) and
//   `Cancelled()` is true until the next run. A flag raised before the run starts no tool.
// - One run at a time per runner: `RunAndWait` called again while a run is in progress (from an
//   event handled during the wait) returns kToolNotStarted and leaves the running tool alone.
#pragma once

#include <atomic>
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
  // Asks the runner for a progress channel, passed to the tool as `option` and the
  // descriptor's number in front of its other arguments. The shown text does not change.
  void AddProgressChannel(const std::string& option) { progress_option_ = option; }
  // Ends the run when `cancel` is raised; the flag must outlive the run.
  void SetCancelFlag(const CancelFlag* cancel) { cancel_ = cancel; }

  const std::vector<std::string>& Arguments() const { return arguments_; }
  const std::string& Text() const { return text_; }
  std::chrono::milliseconds TimeLimit() const { return time_limit_; }
  const std::string& ProgressOption() const { return progress_option_; }
  const CancelFlag* Cancellation() const { return cancel_; }

 private:
  std::vector<std::string> arguments_;
  std::string text_;
  std::string progress_option_;
  std::chrono::milliseconds time_limit_ = kDefaultToolTimeLimit;
  const CancelFlag* cancel_ = nullptr;
};

// The process exit code as the workbench sees it, from a waitpid() status.
int32_t ToolExitCodeOfStatus(int wait_status);

struct ToolRunOptions {
  bool debug_mode = false;
  // Debug mode only: shows the command line (the "Thread!" box); called on the waiting thread.
  std::function<void(const std::string& command_line)> show_command_line;
  // Debug mode only: when not empty, the tool's output is appended to this file.
  std::string debug_output_path;
};

// What the waiting thread does in each round of the wait. With interval 0 a round lasts until
// the tool ends; otherwise each round lasts `interval` (or less, when the tool ends first) and
// is followed by `step`.
struct PacingStep {
  std::chrono::milliseconds interval{0};
  std::function<void()> step;
};

// For a command with a progress channel: the newest counts the tool wrote since the last round
// of the wait (called before the pacing step, and once more when the tool has ended); `total`
// is above 0 and `done` not above it.
using ProgressCounter = std::function<void(uint64_t done, uint64_t total)>;

class ToolRunner {
 public:
  explicit ToolRunner(ToolRunOptions options = {});
  ~ToolRunner();
  ToolRunner(const ToolRunner&) = delete;
  ToolRunner& operator=(const ToolRunner&) = delete;

  // Runs `command` and waits for it. Events of the calling thread's Qt event loop (when a
  // QCoreApplication lives on this thread) are processed during the wait. Returns ToolResult.
  int32_t RunAndWait(const ToolCommand& command, const PacingStep& pacing = {},
                     const ProgressCounter& progress = {});

  const std::string& ToolCommandLine() const { return tool_command_line_; }
  int32_t Result() const { return ToolResult.load(); }
  // The last run's channel lines that were not counts, in order (at most 32).
  const std::vector<std::string>& ChannelNotes() const { return channel_notes_; }
  // Whether the last run was ended because it reached its time limit.
  bool TimedOut() const { return timed_out_.load(); }
  // Whether the last run was ended (or not started) because its command's flag was raised.
  bool Cancelled() const { return cancelled_.load(); }
  // After a timed-out run, what happened in words: "voxwriter did not end within 74 s and was
  // stopped." (the program's file name and the bound); otherwise empty text.
  std::string TimeOutText() const;
  const ToolRunOptions& Options() const { return options_; }
  // Points debug output at another file from the next run on.
  void SetDebugOutputPath(std::string path) { options_.debug_output_path = std::move(path); }

 private:
  ToolRunOptions options_;
  std::string tool_command_line_;
  std::vector<std::string> channel_notes_;
  std::atomic<int32_t> ToolResult{0};
  std::atomic<bool> timed_out_{false};
  std::atomic<bool> cancelled_{false};
  std::string program_;
  std::chrono::milliseconds time_limit_{0};
  bool running_ = false;
};

}  // namespace workbench
