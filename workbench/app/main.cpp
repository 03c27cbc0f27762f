// Velmora_Sound_Compiler: the workbench. One instance per desktop; the main
// window is built hidden and shown when the start-up window's checks pass.
#include <QApplication>

#include "compile/CompileController.h"
#include "main_window.h"
#include "sound/QtSystemSound.h"
#include "qt_prompts.h"
#include "single_instance.h"
#include "preview/PreviewController.h"
#include "startup/StartupWindow.h"
#include "writerpage/QtWriterView.h"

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
  const workbench::WorkbenchSettings& settings = window.Settings();
  workbench::QtWriterView writer(*window.Writer(), prompts, sound, runner, settings.devices,
                                 settings.catalogue, settings.program_folder);
  workbench::PreviewController preview(*window.Compiler(), settings.program_folder);

  workbench::StartupWindow startup(prompts, sound, runner, settings.setup, settings.catalogue,
                                   settings.program_folder);
  QObject::connect(&startup, &workbench::StartupWindow::passed, &window, &QWidget::show);
  QObject::connect(&startup, &workbench::StartupWindow::cancelled, &application, [&] {
    window.close();
    QCoreApplication::quit();
  });
  startup.show();
  sound.Play(kit::SystemSoundAlias::kSystemDefault);
  return application.exec();
}
