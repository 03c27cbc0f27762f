// Waits for the window's compile as a user would: the events are handled until it has ended.
#pragma once

#include <optional>

#include <QCoreApplication>
#include <QEventLoop>

#include "compile/compile_controller.h"

namespace workbench::testing {

inline CompileResult CompileAndWait(CompileController& controller) {
  std::optional<CompileResult> ended;
  controller.Compile([&ended](const CompileResult& result) { ended = result; });
  while (!ended)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return *ended;
}

inline void WaitUntilCompiled(const CompileController& controller) {
  while (controller.Running())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace workbench::testing
