// Wires "Compile" of the Compiler page to the compile pipeline: the page's compileRequested()
// runs the whole click (checks, questions, the tools, the failure box and the sounds) while
// "Compile" and the page selector are disabled. Also makes the tool runner's options from the
// workbench settings: debug mode from System/DbgMode, its "Thread!" box through the prompts.
#ifndef KIT_WORKBENCH_COMPILE_COMPILECONTROLLER_H
#define KIT_WORKBENCH_COMPILE_COMPILECONTROLLER_H

#include "pipeline/CompileClick.h"
#include "pipeline/KitCompileCatalogue.h"
#include "toolrunner/ToolRunner.h"

#include <QObject>

#include <memory>

namespace workbench {
class MainWindow;
class Prompts;
struct WorkbenchSettings;
}  // namespace workbench

namespace kit {

// The tool runner's options for the workbench. In debug mode the tool shares the workbench's
// console; when the workbench has no terminal its output is appended to temp/ToolOutput.log.
ToolRunOptions WorkbenchToolRunOptions(const workbench::WorkbenchSettings& settings,
                                       workbench::Prompts& prompts);

class CompileController : public QObject {
 public:
  // All references must outlive the controller.
  CompileController(workbench::MainWindow& window, workbench::Prompts& prompts,
                    SystemSound& sound, ToolRunner& runner);
  ~CompileController() override;

  // The "Compile" click; also run by the page's compileRequested().
  CompileClickResult Compile();

 private:
  class PageAdapter;

  workbench::Prompts& prompts_;
  SystemSound& sound_;
  KitCompileCatalogue catalogue_;
  CompilePipeline pipeline_;
  std::unique_ptr<PageAdapter> page_;
};

}  // namespace kit

#endif
