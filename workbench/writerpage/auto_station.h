// The Writer page's Auto switch below the widgets: one `voxwriter Auto` per box through the
// ToolRunner, each box on its own (a stalled box holds its own row only), its rows in the
// WriterSession.
//
// Contract:
// - Start runs the given commands at once, one per box, and numbers a run of those boxes in the
//   session; every row then follows its own box: "Auto: waiting for a chip" while the socket is
//   empty, "Auto: programming..." from the chip's seating (its verdict cleared), the chip's
//   verdict once voxwriter says how it ended ("exit N" after the chip's notes), and the verdict
//   cleared again when the chip is taken out.
// - Each chip's ending goes to `chip_done` (sound, counts, log); the page does nothing else.
// - Stop asks every box to end after the chip it works (SIGTERM: voxwriter finishes that chip
//   first); `stopped` comes once, when the last box's run has ended, whatever ended it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolrunner/tool_runner.h"
#include "writerpage/writer_run_notes.h"
#include "writerpage/writer_session.h"

namespace workbench {

struct AutoBox {
  std::string serial;  // the row's serial (empty for a lone box without one)
  ToolCommand command;
};

class AutoStation {
 public:
  struct Hooks {
    std::function<void(const BoxRow& row)> row_changed;
    std::function<void(const std::string& serial, const ToolRunEnd& chip)> chip_done;
    // One box's Auto ended: its exit, and why when it failed.
    std::function<void(const std::string& serial, const ToolRunEnd& end)> box_ended;
    std::function<void()> stopped;
  };

  AutoStation(WriterSession& session, ToolRunner& runner, Hooks hooks);

  void Start(std::vector<AutoBox> boxes);
  void Stop();
  bool Running() const { return !boxes_.empty(); }

 private:
  struct Box {
    std::string serial;
    ToolRunId id = 0;
    BoxRunView view;
    std::vector<std::string> chip_notes;  // of the chip being worked
    bool ended = false;
  };

  void Note(size_t index, const std::string& note);
  void Show(Box& box);
  void Ended(size_t index, const ToolRunEnd& end);

  WriterSession& session_;
  ToolRunner& runner_;
  Hooks hooks_;
  uint64_t run_ = 0;
  std::vector<Box> boxes_;
};

}  // namespace workbench
