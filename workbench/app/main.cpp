// Velmora_Sound_Compiler: the workbench. One instance per desktop; the main
// window is built hidden and shown by the start-up gate.
#include <QApplication>

#include "compile/CompileController.h"
#include "main_window.h"
#include "sound/QtSystemSound.h"
#include "qt_prompts.h"
#include "single_instance.h"
#include "startup_gate.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  workbench::SingleInstance instance;
  workbench::QtPrompts prompts;
  if (!instance.Acquired()) {
    prompts.ShowMessage("Program has already started!", "Program Starts Failure!",
                        workbench::PromptIcon::kWarning, workbench::PromptButtons::kOk);
    return 0;
  }
  workbench::MainWindow window(QCoreApplication::applicationDirPath().toStdString(), prompts);
  prompts.SetOwner(&window);
  kit::ToolRunner runner(kit::WorkbenchToolRunOptions(window.Settings(), prompts));
  kit::QtSystemSound sound(window.Settings().program_folder + "/");
  kit::CompileController compile(window, prompts, sound, runner);
  workbench::ShowAfterStartupChecks(window);
  return application.exec();
}
