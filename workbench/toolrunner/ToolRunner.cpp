#include "toolrunner/ToolRunner.h"

#include "MainThreadWait.h"
#include "ToolProcess.h"

#include <memory>
#include <system_error>
#include <thread>

namespace kit {

ToolRunner::ToolRunner(ToolRunOptions options) : options_(std::move(options)) {}

ToolRunner::~ToolRunner() = default;

int32_t ToolRunner::RunAndWait(const ToolCommand& command, const PacingStep& pacing) {
  if (running_)
    return kToolNotStarted;
  running_ = true;
  toolCommandLine_ = command.Text();
  ToolResult.store(kToolRunning);

  if (options_.debugMode && options_.showCommandLine)
    options_.showCommandLine(toolCommandLine_);

  ToolConsole console;
  console.visible = options_.debugMode;
  if (options_.debugMode)
    console.outputPath = options_.debugOutputPath;

  auto wait = std::make_shared<MainThreadWait>();
  std::thread worker;
  try {
    worker = std::thread([this, wait, arguments = command.Arguments(), console] {
      ToolResult.store(RunToolProcess(arguments, console));
      wait->Wake();
    });
  } catch (const std::system_error&) {
    // No thread, no tool.
    ToolResult.store(kToolNotStarted);
    running_ = false;
    return kToolNotStarted;
  }

  while (ToolResult.load() == kToolRunning) {
    wait->WaitRound(pacing.interval);
    if (pacing.interval.count() > 0 && pacing.step)
      pacing.step();
  }
  worker.join();
  running_ = false;
  return ToolResult.load();
}

}  // namespace kit
