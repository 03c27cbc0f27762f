// Wires "Compile" of the Compiler page to the compile pipeline: the page's CompileRequested()
// runs the whole click (checks, questions, the tools, the failure box and the sounds) over the
// page's job while "Compile" and the page selector are disabled. The questions are asked first,
// on this thread; the pipeline then runs on a worker thread over a copy of the project, and its
// end comes back through the thread's finished signal, while the window stays alive and the
// status bar shows its progress with "Cancel" (CompileProgressBar). Also makes the tool
// runner's options from the workbench settings: debug mode from System/DbgMode, its "Thread!"
// box through the prompts (on the window's thread).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "core/prompts.h"
#include "core/system_sound.h"
#include "pipeline/compile_click.h"
#include "toolrunner/blocking_tool_runner.h"

namespace workbench {

class CompileNotice;
class CompileProgressBar;
class MainWindow;
struct WorkbenchSettings;

// The tool runner's options for the workbench. In debug mode the tool shares the workbench's
// console; when the workbench has no terminal its output is appended to temp/ToolOutput.log
// (of the work folder, KitWorkFolder).
ToolRunOptions WorkbenchToolRunOptions(const WorkbenchSettings& settings, Prompts& prompts);

class CompileController : public QObject {
 public:
  // All references must outlive the controller.
  CompileController(MainWindow& window, Prompts& prompts, SystemSound& sound,
                    BlockingToolRunner& runner);
  // A compile still running is cancelled and waited for.
  ~CompileController() override;

  // The "Compile" click; also run by the page's CompileRequested(). Returns once the pipeline
  // runs (or the click ended before it); `done` gets the result when the compile has ended. A
  // successful one says so in the status bar (Notice()) with the DAT file's path and checksum,
  // a cancelled one with a line; the notice goes with the next change of the project. Nothing
  // while a compile runs. Voices the chip cannot play, converted when the user takes the offer,
  // are one undo step, and the compile then starts again (`done` gets that compile's result).
  void Compile(std::function<void(const CompileResult& result)> done = {});
  bool Running() const { return running_ != nullptr; }

  // Where the project is saved (empty: untitled), asked at each compile: the DAT file's save
  // dialog offers its name.
  void SetProjectPathSource(std::function<std::string()> source) {
    project_path_ = std::move(source);
  }
  CompileNotice* Notice() const { return notice_; }
  CompileProgressBar* Progress() const { return progress_; }
  // Called on the worker thread with each step the compile starts, before it is shown (tests
  // use it to act at a known point of a compile).
  void SetProgressHook(std::function<void(const CompileProgress&)> hook) {
    progress_hook_ = std::move(hook);
  }

 private:
  struct Compiling;

  // "Compile" and the page selector together.
  void SetCompileControlsEnabled(bool enabled);
  void Ended(const CompileResult& result);

  MainWindow& window_;
  Prompts& prompts_;
  SystemSound& sound_;
  CompilePipeline pipeline_;
  std::function<std::string()> project_path_;
  std::function<void(const CompileProgress&)> progress_hook_;
  CompileNotice* notice_;
  CompileProgressBar* progress_;
  std::unique_ptr<Compiling> running_;
};

}  // namespace workbench
