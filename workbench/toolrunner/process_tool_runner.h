// The ToolRunner of the user-interface thread: each run is a child process watched from the
// thread's event loop (its process descriptor, its progress channel and its output pipe are
// socket notifiers; its time limit and the terminate grace are timers), so nothing waits,
// polls or spins while tools run. Runs may overlap; each has its own id.
#pragma once

#include <map>
#include <memory>

#include <QObject>

#include "toolrunner/tool_runner.h"

namespace workbench {

class ProcessToolRunner : public QObject, public ToolRunner {
 public:
  explicit ProcessToolRunner(ToolRunOptions options = {}, QObject* parent = nullptr);
  // Tools still running are killed and reaped; their handlers are not called.
  ~ProcessToolRunner() override;

  ToolRunId Start(const ToolCommand& command, ToolRunHandlers handlers) override;
  void Cancel(ToolRunId id) override;
  const ToolRunOptions& Options() const override { return options_; }
  // Points debug output at another file from the next run on.
  void SetDebugOutputPath(std::string path) { options_.debug_output_path = std::move(path); }
  // Runs that have not ended.
  size_t Running() const { return runs_.size(); }

 private:
  struct Run;
  // Ends the run's tool (SIGTERM now, SIGKILL after the grace).
  void Stop(Run& run);
  void ReadChannel(Run& run);
  void ReadOutput(Run& run);
  // The tool has ended: reaps it, reads what is left and tells the caller.
  void Finish(ToolRunId id);
  // Tells `handlers` of a run that never started, from the event loop.
  void FinishUnstarted(ToolRunHandlers handlers, ToolRunEnd end);

  ToolRunOptions options_;
  ToolRunId next_id_ = 1;
  std::map<ToolRunId, std::unique_ptr<Run>> runs_;
};

}  // namespace workbench
