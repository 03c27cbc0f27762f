// The workbench's tool runner: starts the kit's console tools as child processes and tells the
// caller, from the event loop of the thread it lives on, when each has started, what it writes
// to its progress channel and how it ended. The thread that starts a tool never waits for it.
//
// Contract of a run (ProcessToolRunner, and BlockingToolRunner for worker threads):
// - A tool is started from an argument vector (program path first), never from a re-split
//   text, so a path with blanks, quotes or non-ASCII letters reaches the tool unchanged.
//   `ToolCommand::Text` is the same command as one text, shown in debug mode only.
// - Results: the tool's exit code as a signed number (POSIX keeps 8 bits, so a status of
//   128..255 is mapped back to status - 256: a tool's -5 arrives as -5); kToolNotStarted (97)
//   when the program cannot be started; kToolNoExitCode (98) when it ended without an exit
//   code (killed by a signal) or the wait for it failed.
// - Every run has an upper bound (`ToolCommand::SetTimeLimit`, kDefaultToolTimeLimit unless
//   the caller computes one from the work). A tool still running then is ended (SIGTERM, and
//   SIGKILL after kToolTerminateGrace): the run gives kToolNoExitCode (98) with `timed_out`
//   and the words for it in `time_out_text`.
// - Outside debug mode the tool's console is hidden: its standard input, output and error are
//   the null device, so a tool that asks a question reads end of input instead of waiting
//   forever. In debug mode the tool shares the workbench's console (or appends its output to
//   `ToolRunOptions::debug_output_path` when that is set), and `show_command_line` is called
//   with the command's text before the tool starts. A command that captures its output
//   (`ToolCommand::CaptureOutput`) hands it back in `ToolRunEnd::output` in either mode.
// - No descriptor of the workbench other than the three standard ones reaches the tool, except
//   the write end of the progress channel of a command that asks for one
//   (`ToolCommand::AddProgressChannel`): the tool then gets the option and kProgressChannelFd
//   after its program path, and writes "DONE/TOTAL" lines there, handed on as they arrive. The
//   exit code stays the only verdict: lines that are missing or malformed change nothing but
//   the progress shown. The channel's other lines (a tool's notes, such as voxwriter's
//   "reason ...") are handed on as notes and kept in `ToolRunEnd::notes` (at most 32).
// - A command may carry a CancelFlag (`ToolCommand::SetCancelFlag`), and a run may be cancelled
//   by its id: the tool is ended as a timed-out one is, at once; the run gives kToolNoExitCode
//   (98) with `cancelled`. A flag raised before the run starts no tool.
// - Each tool leads a process group of its own (tool_lifetime.h): the bound and a cancel end the
//   whole group, and no tool outlives the workbench, however the workbench ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolrunner/tool_command.h"

namespace workbench {

using ToolRunId = uint64_t;

// What the caller is told of one run; each may be left empty. `finished` comes exactly once,
// last; none is called from inside Start.
struct ToolRunHandlers {
  std::function<void()> started;
  // The newest counts the tool wrote: `total` above 0, `done` not above it.
  std::function<void(uint64_t done, uint64_t total)> progress;
  std::function<void(const std::string& note)> note;
  std::function<void(const ToolRunEnd& end)> finished;
};

// Handlers that hear only of the end.
inline ToolRunHandlers OnFinished(std::function<void(const ToolRunEnd& end)> finished) {
  ToolRunHandlers handlers;
  handlers.finished = std::move(finished);
  return handlers;
}

class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // Starts `command` and returns at once. Runs may overlap (one per writer box).
  virtual ToolRunId Start(const ToolCommand& command, ToolRunHandlers handlers) = 0;
  // Ends the run `id` (see the contract); a run that has ended is left alone.
  virtual void Cancel(ToolRunId id) = 0;
  virtual const ToolRunOptions& Options() const = 0;
};

}  // namespace workbench
