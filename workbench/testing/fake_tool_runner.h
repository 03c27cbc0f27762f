// A ToolRunner that starts nothing: it keeps each command, and the test plays the tool, answering
// runs (the end, counts and notes) when it chooses, or at once through `answer`.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolrunner/tool_runner.h"

namespace workbench::testing {

class FakeToolRunner : public ToolRunner {
 public:
  struct Run {
    ToolRunId id = 0;
    ToolCommand command;
    ToolRunHandlers handlers;
    bool cancelled = false;
  };

  // When set, a run it answers for ends as soon as the test asks (Settle): `answer` plays the
  // tool (it may write the files the tool would) and gives its end; nothing for a run the test
  // ends by hand.
  std::function<std::optional<ToolRunEnd>(const ToolCommand& command)> answer;

  ToolRunId Start(const ToolCommand& command, ToolRunHandlers handlers) override {
    started.push_back(command);
    pending.push_back({next_id_, command, std::move(handlers), false});
    return next_id_++;
  }
  void Cancel(ToolRunId id) override {
    for (Run& run : pending)
      if (run.id == id)
        run.cancelled = true;
  }
  const ToolRunOptions& Options() const override { return options; }

  // The arguments of the `index`th command started, program path left out.
  std::vector<std::string> Arguments(size_t index) const {
    const std::vector<std::string>& all = started.at(index).Arguments();
    return std::vector<std::string>(all.begin() + 1, all.end());
  }
  // The running run whose command holds `word`, or nullptr.
  Run* Find(const std::string& word) {
    for (Run& run : pending)
      for (const std::string& argument : run.command.Arguments())
        if (argument == word)
          return &run;
    return nullptr;
  }
  // Ends `run` (the runner's own handlers are told, as when the tool ends).
  void End(ToolRunId id, ToolRunEnd end) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (it->id != id)
        continue;
      const ToolRunHandlers handlers = std::move(it->handlers);
      if (it->cancelled && end.result != kToolNoExitCode) {
        end.result = kToolNoExitCode;
        end.cancelled = true;
      }
      pending.erase(it);
      if (handlers.finished)
        handlers.finished(end);
      return;
    }
  }
  void Progress(ToolRunId id, uint64_t done, uint64_t total) {
    for (Run& run : pending)
      if (run.id == id && run.handlers.progress)
        run.handlers.progress(done, total);
  }
  // Answers every run `answer` answers for, also those its ends start, until none is left.
  void Settle() {
    for (bool answered = true; answered && answer;) {
      answered = false;
      for (const Run& run : pending) {
        if (std::optional<ToolRunEnd> end = answer(run.command)) {
          End(run.id, std::move(*end));
          answered = true;
          break;
        }
      }
    }
  }

  ToolRunOptions options;
  std::vector<ToolCommand> started;
  std::deque<Run> pending;

 private:
  ToolRunId next_id_ = 1;
};

// An end with `result` and the channel's `notes`.
inline ToolRunEnd EndWith(int32_t result, std::vector<std::string> notes = {}) {
  ToolRunEnd end;
  end.result = result;
  end.notes = std::move(notes);
  return end;
}

}  // namespace workbench::testing
