// Velmora_Sound_Compiler: the workbench. One instance per desktop; the main
// window is built hidden and shown when the start-up window's checks pass, then opens the
// project named on the command line, if any. With --build (or --help) it compiles a saved
// voice project without a window instead.
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "compile/compile_controller.h"
#include "headless/headless_build.h"
#include "hidlink/writer_link.h"
#include "preview/preview_controller.h"
#include "project_menu/project_menu.h"
#include "sound/qt_system_sound.h"
#include "startup/startup_window.h"
#include "startup/writer_box_watch.h"
#include "ui/compile_notice.h"
#include "ui/main_window.h"
#include "ui/qt_prompts.h"
#include "ui/single_instance.h"
#include "ui/user_state.h"
#include "ui/writer_page.h"
#include "userfolders/user_folders.h"
#include "writerpage/qt_writer_view.h"

int main(int argc, char* argv[]) {
  // A build from the command line opens no window and takes no single-instance lock.
  const workbench::LaunchRequest request =
      workbench::ParseLaunchArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (request.mode != workbench::LaunchMode::kWindow)
    return workbench::RunHeadless(request, workbench::ProgramFolderOf(argv[0]), std::cout,
                                  std::cerr);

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
  workbench::ToolRunner runner(workbench::WorkbenchToolRunOptions(window.Settings(), prompts));
  workbench::QtSystemSound sound(window.Settings().program_folder + "/");
  workbench::CompileController compile(window, prompts, sound, runner);
  // The recent projects are the user's, not the kit's: setup.ini is never written.
  workbench::ProjectMenu project_menu(window, prompts,
                                      workbench::UserConfigFile("recent-projects.ini"));
  // Once, when the window is up, as File > Open would; a new, untouched project asks nothing.
  std::string project_to_open = request.project_to_open;
  const auto open_requested_project = [&] {
    if (project_to_open.empty())
      return;
    QTimer::singleShot(0, &window, [&project_menu, path = std::move(project_to_open)] {
      project_menu.OpenProjectFile(path);
    });
    project_to_open.clear();
  };
  const workbench::WorkbenchSettings& settings = window.Settings();
  workbench::QtWriterView writer(*window.Writer(), prompts, sound, runner, settings.devices,
                                 settings.catalogue, settings.program_folder);
  workbench::PreviewController preview(*window.Compiler(), settings.program_folder);
  compile.SetProjectPathSource([&project_menu] { return project_menu.ProjectPath(); });
  QObject::connect(
      compile.Notice(), &workbench::CompileNotice::LoadRequested, &window,
      [&](const QString& dat_path) {
        // Not in the middle of a writer run, which keeps Load File off.
        if (!window.Writer()->B_LoadFile->isEnabled())
          return;
        window.findChild<QTabWidget*>("PC_PageSelect")->setCurrentWidget(window.Writer());
        writer.Logic().LoadDatFile(dat_path.toStdString());
      });
  // The grids' column widths and each file dialog's folder are kept for the next run.
  const QString user_state = workbench::UserStateFile();
  workbench::RememberGridColumns(window, user_state);
  prompts.SetFolderStore(user_state);

  workbench::StartupWindow startup(prompts, sound, runner, settings.setup, settings.catalogue,
                                   settings.program_folder);
  QObject::connect(&startup, &workbench::StartupWindow::Passed, &window, [&] {
    window.show();
    open_requested_project();
  });
  // Without a box the Compiler page is still of use; the firmware check follows the box.
  workbench::WriterBoxWatch box_watch(
      [] { return hidlink::WriterBoxAttached(KIT_BOX_VENDOR_ID, KIT_BOX_PRODUCT_ID); });
  QObject::connect(&startup, &workbench::StartupWindow::PassedWithoutWriter, &window, [&] {
    window.show();
    writer.SetStatus(workbench::kNoWriterBoxText);
    box_watch.Start();
    open_requested_project();
  });
  QObject::connect(&box_watch, &workbench::WriterBoxWatch::Attached, &window, [&] {
    const bool passed = startup.RecheckFirmware();
    writer.SetStatus(passed ? "" : "The writer box's firmware check failed.");
  });
  QObject::connect(&startup, &workbench::StartupWindow::Cancelled, &application, [&] {
    window.close();
    QCoreApplication::quit();
  });
  startup.show();
  sound.Play(workbench::SystemSoundAlias::kSystemDefault);
  return application.exec();
}
