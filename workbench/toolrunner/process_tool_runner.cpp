/*
 * Runs tools as child processes without blocking the thread that owns the runner. Start launches
 * the process, stores a Run in runs_ under a new id and attaches socket notifiers and timers. The
 * pipe, cancel and limit callbacks carry the id and look it up again, so one that arrives after
 * the run is gone does nothing. Cancel, a raised flag and the time limit lead to Stop, which
 * signals the tool but leaves the run in place. Finish, queued once the process has ended, reaps
 * it, drains both pipes, erases the run and calls the finished handler last.
 */
#include "toolrunner/process_tool_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <QSocketNotifier>
#include <QTimer>

#include "toolrunner/cancel_flag.h"
#include "toolrunner/progress_reader.h"
#include "toolrunner/tool_lifetime.h"
#include "toolrunner/tool_process.h"

namespace workbench {

namespace {

// The read end (non-blocking) and the write end of a pipe; both -1 when none could be had.
struct PipeEnds {
  int reader = -1;
  int writer = -1;
};

PipeEnds OpenPipe() {
  int fds[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
  // write end would hold back the end of file the readers look for.
  if (pipe2(fds, O_CLOEXEC) != 0)
    return {};
  // Only the read end is non-blocking: the read loops stop at EAGAIN, while the tool keeps
  // ordinary blocking writes.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  return {fds[0], fds[1]};
}

// Resets the caller's variable to -1, so a second close does nothing and the read functions can
// tell that the pipe is finished.
void CloseDescriptor(int& fd) {
  if (fd >= 0)
    close(fd);
  fd = -1;
}

// The command's arguments with the progress option and descriptor after the program.
std::vector<std::string> ArgumentsWithChannel(const ToolCommand& command) {
  // For example {tool, a, b} becomes {tool, option, descriptor number, a, b}; an empty list stays
  // empty.
  std::vector<std::string> arguments = command.Arguments();
  if (!arguments.empty())
    arguments.insert(arguments.begin() + 1,
                     {command.ProgressOption(), std::to_string(kProgressChannelFd)});
  return arguments;
}

// Stops a notifier that may be emitting now; it goes once control is back in the event loop.
void DropNotifier(std::unique_ptr<QSocketNotifier>& notifier) {
  if (!notifier)
    return;
  notifier->setEnabled(false);
  notifier.release()->deleteLater();
}

}  // namespace

// All that belongs to one run. It is held by unique_ptr in runs_, so references to it stay valid
// while other runs come and go, until its own entry is erased.
struct ProcessToolRunner::Run {
  ToolCommand command;
  ToolRunHandlers handlers;
  pid_t pid = -1;
  std::unique_ptr<ToolGroup> group;  // registered for the signal clean-up while the tool runs
  int pidfd = -1;
  int channel_fd = -1;
  int output_fd = -1;
  std::unique_ptr<QSocketNotifier> exited;
  std::unique_ptr<QSocketNotifier> channel;
  std::unique_ptr<QSocketNotifier> output;
  std::unique_ptr<QSocketNotifier> cancel;
  QTimer limit;
  QTimer grace;
  // Only on a kernel without process descriptors: waits for the end without reaping it.
  std::thread end_waiter;
  ProgressLines lines;
  std::string output_bytes;
  bool timed_out = false;
  bool cancelled = false;
  bool stopping = false;

  // Kills and reaps a tool that is still there; Finish sets pid to -1 first, so an ended run skips
  // this. The kill must precede the join, since end_waiter sleeps until the process ends.
  // Notifiers go before the descriptors they watch are closed.
  ~Run() {
    if (pid > 0) {
      SignalTool(pid, SIGKILL);
      group.reset();
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (end_waiter.joinable())
      end_waiter.join();
    exited.reset();
    channel.reset();
    output.reset();
    cancel.reset();
    CloseDescriptor(pidfd);
    CloseDescriptor(channel_fd);
    CloseDescriptor(output_fd);
  }
};

ProcessToolRunner::ProcessToolRunner(ToolRunOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

// Defined here because destroying runs_ needs the complete Run, whose destructor ends the tools
// still running.
ProcessToolRunner::~ProcessToolRunner() = default;

// Queued rather than called directly, so the caller has the id from Start before its finished
// handler runs. With this object as context, the call is dropped if the runner is destroyed first.
void ProcessToolRunner::FinishUnstarted(ToolRunHandlers handlers, ToolRunEnd end) {
  QMetaObject::invokeMethod(
      this,
      [handlers = std::move(handlers), end = std::move(end)] {
        if (handlers.finished)
          handlers.finished(end);
      },
      Qt::QueuedConnection);
}

ToolRunId ProcessToolRunner::Start(const ToolCommand& command, ToolRunHandlers handlers) {
  // Every call uses up an id, also one whose tool never starts.
  const ToolRunId id = next_id_++;
  ToolRunEnd unstarted;
  if (command.Cancellation() != nullptr && command.Cancellation()->Cancelled()) {
    unstarted.result = kToolNoExitCode;
    unstarted.cancelled = true;
    FinishUnstarted(std::move(handlers), std::move(unstarted));
    return id;
  }
  if (options_.debug_mode && options_.show_command_line && !command.CommandLineShown())
    options_.show_command_line(command.Text());

  auto run = std::make_unique<Run>();
  // The run keeps its own copy, since Stop, ReadOutput and Finish consult the command after Start
  // has returned.
  run->command = command;
  run->handlers = std::move(handlers);
  ToolConsole console;
  console.visible = options_.debug_mode;
  if (options_.debug_mode)
    console.output_path = options_.debug_output_path;
  // A channel that cannot be had leaves the tool without one, with the paced progress.
  PipeEnds channel = command.ProgressOption().empty() ? PipeEnds{} : OpenPipe();
  PipeEnds output = command.OutputLimit() > 0 ? OpenPipe() : PipeEnds{};
  console.progress_fd = channel.writer;
  console.output_fd = output.writer;
  run->pid = StartToolProcess(
      channel.reader >= 0 ? ArgumentsWithChannel(command) : command.Arguments(), console);
  // The parent's copies of the write ends must go: while one stays open, the read ends never
  // report end of file.
  CloseDescriptor(channel.writer);
  CloseDescriptor(output.writer);
  run->channel_fd = channel.reader;
  run->output_fd = output.reader;
  // The handlers are moved out because the Run is destroyed on return, which also closes the read
  // ends. It never entered runs_, so Running() does not count it.
  if (run->pid < 0) {
    FinishUnstarted(std::move(run->handlers), std::move(unstarted));
    return id;
  }

  run->group = std::make_unique<ToolGroup>(run->pid);
  Run& started = *run;
  runs_.emplace(id, std::move(run));
  started.pidfd = OpenProcessDescriptor(started.pid);
  // Disabled at once: level-triggered, it would fire again until the queued end is handled.
  const auto when_ended = [this, id](QSocketNotifier* notifier) {
    if (notifier != nullptr)
      notifier->setEnabled(false);
    QMetaObject::invokeMethod(
        this, [this, id] { Finish(id); }, Qt::QueuedConnection);
  };
  if (started.pidfd >= 0) {
    started.exited = std::make_unique<QSocketNotifier>(started.pidfd, QSocketNotifier::Read);
    QSocketNotifier* notifier = started.exited.get();
    connect(notifier, &QSocketNotifier::activated, this,
            [when_ended, notifier] { when_ended(notifier); });
  } else {
    try {
      // WNOWAIT leaves the ended process unreaped, so its pid stays reserved and Finish can still
      // collect the status. The thread uses a copied pid and posts to the runner's thread instead
      // of touching the Run.
      started.end_waiter = std::thread([this, pid = started.pid, when_ended] {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        QMetaObject::invokeMethod(
            this, [when_ended] { when_ended(nullptr); }, Qt::QueuedConnection);
      });
    } catch (const std::system_error&) {
      // Nothing could tell when the tool ends: it is ended now and reported so.
      runs_.erase(id);
      FinishUnstarted({}, {});
      return id;
    }
  }
  if (started.channel_fd >= 0) {
    started.channel = std::make_unique<QSocketNotifier>(started.channel_fd, QSocketNotifier::Read);
    connect(started.channel.get(), &QSocketNotifier::activated, this, [this, id] {
      if (auto found = runs_.find(id); found != runs_.end())
        ReadChannel(*found->second);
    });
  }
  if (started.output_fd >= 0) {
    started.output = std::make_unique<QSocketNotifier>(started.output_fd, QSocketNotifier::Read);
    connect(started.output.get(), &QSocketNotifier::activated, this, [this, id] {
      if (auto found = runs_.find(id); found != runs_.end())
        ReadOutput(*found->second);
    });
  }
  if (const CancelFlag* flag = command.Cancellation(); flag != nullptr && flag->Descriptor() >= 0) {
    started.cancel = std::make_unique<QSocketNotifier>(flag->Descriptor(), QSocketNotifier::Read);
    connect(started.cancel.get(), &QSocketNotifier::activated, this, [this, id] {
      if (auto found = runs_.find(id); found != runs_.end()) {
        // The flag's descriptor stays readable once raised, so a notifier left enabled would fire
        // on every pass of the event loop.
        DropNotifier(found->second->cancel);
        // Whichever reason came first is kept: a cancel during the grace after a time-out leaves
        // timed_out true and cancelled false.
        found->second->cancelled = !found->second->timed_out;
        Stop(*found->second);
      }
    });
  }
  started.limit.setSingleShot(true);
  connect(&started.limit, &QTimer::timeout, this, [this, id] {
    if (auto found = runs_.find(id); found != runs_.end()) {
      found->second->timed_out = !found->second->cancelled;
      Stop(*found->second);
    }
  });
  started.limit.start(command.TimeLimit());
  // Posted during Start, so it is ahead of Finish, which gets queued only after control is back in
  // the event loop.
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        if (auto found = runs_.find(id); found != runs_.end() && found->second->handlers.started)
          found->second->handlers.started();
      },
      Qt::QueuedConnection);
  return id;
}

void ProcessToolRunner::Cancel(ToolRunId id) {
  auto found = runs_.find(id);
  if (found == runs_.end())
    return;
  found->second->cancelled = !found->second->timed_out;
  Stop(*found->second);
}

void ProcessToolRunner::Stop(Run& run) {
  // A second request neither signals again nor restarts the grace, so repeated cancels cannot put
  // off the SIGKILL.
  if (run.stopping)
    return;
  run.stopping = true;
  run.limit.stop();
  SignalTool(run.pid, SIGTERM);
  run.grace.setSingleShot(true);
  const pid_t pid = run.pid;
  // The timer belongs to the Run, so erasing the run also calls off this SIGKILL before the pid
  // could name another process.
  connect(&run.grace, &QTimer::timeout, this, [pid] { SignalTool(pid, SIGKILL); });
  run.grace.start(run.command.TerminateGrace());
}

void ProcessToolRunner::ReadChannel(Run& run) {
  if (run.channel_fd < 0)
    return;
  // Only the last count of all the reads in this call is reported, after the notes: 10/100 and
  // 20/100 read together give one progress call with 20.
  std::optional<ProgressCounts> newest;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(run.channel_fd, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
      // Every writer has closed it: nothing more will come.
      DropNotifier(run.channel);
      CloseDescriptor(run.channel_fd);
      break;
    }
    if (got < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (const auto counts = run.lines.Feed(std::string_view(buffer, static_cast<size_t>(got))))
      newest = counts;
  }
  // Copied: a handler may cancel or start runs.
  const ToolRunHandlers handlers = run.handlers;
  for (const std::string& note : run.lines.TakeNewNotes())
    if (handlers.note)
      handlers.note(note);
  if (newest && handlers.progress)
    handlers.progress(newest->done, newest->total);
}

void ProcessToolRunner::ReadOutput(Run& run) {
  if (run.output_fd < 0)
    return;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(run.output_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && errno == EAGAIN)
      return;
    if (got <= 0) {
      DropNotifier(run.output);
      CloseDescriptor(run.output_fd);
      return;
    }
    // Read on beyond the limit, so a tool that writes more does not block on a full pipe.
    const size_t room = run.command.OutputLimit() - run.output_bytes.size();
    run.output_bytes.append(buffer, std::min(room, static_cast<size_t>(got)));
  }
}

void ProcessToolRunner::Finish(ToolRunId id) {
  auto found = runs_.find(id);
  if (found == runs_.end())
    return;
  Run& run = *found->second;
  if (ToolStateOf(run.pid) == ToolState::kRunning) {
    // Not ended after all: look again when the descriptor says so.
    if (run.exited)
      run.exited->setEnabled(true);
    return;
  }
  // Forgotten before the reap, so the group's number cannot be another process's meanwhile.
  run.group.reset();
  int status = 0;
  pid_t waited = -1;
  do {
    // WNOHANG keeps the event loop from blocking here.
    waited = waitpid(run.pid, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  run.pid = -1;
  // Collects what the tool wrote just before it ended, whose notifiers may not have fired yet. The
  // reads don't block, so a descendant still holding a write end cannot delay the end.
  ReadChannel(run);
  ReadOutput(run);
  ToolRunEnd end;
  end.timed_out = run.timed_out;
  end.cancelled = run.cancelled;
  // A tool that was ended has no exit code of its own, whatever it returned on SIGTERM.
  if (waited < 0 || run.timed_out || run.cancelled)
    end.result = kToolNoExitCode;
  else
    end.result = ToolExitCodeOfStatus(status);
  if (run.timed_out)
    end.time_out_text = ToolTimeOutText(run.command);
  end.notes = run.lines.Notes();
  end.output = std::move(run.output_bytes);
  // Moved out before the erase destroys the Run. By the time finished is called, Running() no
  // longer counts this run and the handler may start another.
  const ToolRunHandlers handlers = std::move(run.handlers);
  runs_.erase(found);
  if (handlers.finished)
    handlers.finished(end);
}

}  // namespace workbench
