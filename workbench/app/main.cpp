// Velmora_Sound_Compiler: the workbench. One instance per desktop (a second start hands the
// project it was given to the running window); the main window is built hidden and shown when
// the start-up window's checks pass, then opens the project named on the command line, if
// any. With --build (or --help) it compiles a saved voice project without a window instead
// (one DAT file per language with --language); with --import-prompts it makes one from a prompt
// list; with --fit it fits one to a chip.
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "compile/compile_controller.h"
#include "headless/fit_command.h"
#include "headless/headless_build.h"
#include "headless/quality_command.h"
#include "hidlink/writer_link.h"
#include "preview/preview_controller.h"
#include "project_menu/project_menu.h"
#include "sound/qt_system_sound.h"
#include "startup/display_check.h"
#include "startup/startup_window.h"
#include "startup/writer_box_watch.h"
#include "toolrunner/blocking_tool_runner.h"
#include "toolrunner/process_tool_runner.h"
#include "toolrunner/tool_lifetime.h"
#include "ui/compile_notice.h"
#include "ui/main_window.h"
#include "ui/qt_prompts.h"
#include "ui/single_instance.h"
#include "ui/user_state.h"
#include "ui/writer_page.h"
#include "userfolders/user_folders.h"
#include "writerpage/firmware_flow.h"
#include "writerpage/qt_writer_view.h"

int main(int argc, char* argv[]) {
  // Every mode starts tools or writes temporaries: a signal ends both with the workbench.
  workbench::InstallToolCleanup();
  // A build, a fit or a Q table from the command line opens no window and takes no
  // single-instance lock.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (workbench::IsFitCommand(arguments))
    return workbench::RunFitCommand(arguments, workbench::ProgramFolderOf(argv[0]), std::cout,
                                    std::cerr);
  if (workbench::IsQualityCommand(arguments))
    return workbench::RunQualityCommand(arguments, workbench::ProgramFolderOf(argv[0]), std::cout,
                                        std::cerr);
  const workbench::LaunchRequest request = workbench::ParseLaunchArguments(arguments);
  if (request.mode != workbench::LaunchMode::kWindow)
    return workbench::RunHeadless(request, workbench::ProgramFolderOf(argv[0]), std::cout,
                                  std::cerr);

  // Qt would abort with its plugin message; say what is missing and how to run the program.
  if (const std::string no_display = workbench::NoDisplayText(
          std::vector<std::string>(argv + 1, argv + argc), workbench::ProcessEnvironment);
      !no_display.empty()) {
    std::cerr << no_display;
    return 1;
  }
  QApplication application(argc, argv);
  workbench::SingleInstance instance;
  workbench::QtPrompts prompts;
  if (!instance.Refusal().empty()) {
    // Another user could stand in for the running workbench: no start, no hand-over.
    const std::string text =
        "The workbench cannot make sure that it runs once: " + instance.Refusal() + ".";
    std::cerr << text << "\n";
    prompts.ShowMessage(text, "Program Starts Failure!", workbench::PromptIcon::kWarning,
                        workbench::PromptButtons::kOk);
    return 1;
  }
  if (!instance.Acquired()) {
    // A project opened from a file manager goes to the running window; a bare second start
    // is refused.
    if (!request.project_to_open.empty() && instance.HandOver(request.project_to_open))
      return 0;
    prompts.ShowMessage("Program has already started!", "Program Starts Failure!",
                        workbench::PromptIcon::kWarning, workbench::PromptButtons::kOk);
    return 0;
  }
  instance.Listen();
  workbench::MainWindow window(QCoreApplication::applicationDirPath().toStdString(), prompts);
  prompts.SetOwner(&window);
  // Tools of the window's thread are watched from its event loop; a compile's run on its worker.
  workbench::ProcessToolRunner runner(
      workbench::WorkbenchToolRunOptions(window.Settings(), prompts));
  workbench::BlockingToolRunner compile_runner(
      workbench::WorkbenchToolRunOptions(window.Settings(), prompts));
  workbench::QtSystemSound sound(window.Settings().program_folder + "/");
  workbench::CompileController compile(window, prompts, sound, compile_runner);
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
  // A project handed over by a second start opens as File > Open would (asking about unsaved
  // changes); before the start-up checks have shown the window it waits for them.
  QObject::connect(&instance, &workbench::SingleInstance::ProjectHandedOver, &window,
                   [&](const QString& path) {
                     if (!window.isVisible()) {
                       project_to_open = path.toStdString();
                       return;
                     }
                     window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                     window.raise();
                     window.activateWindow();
                     project_menu.OpenDroppedProject(path.toStdString());
                   });
  const workbench::WorkbenchSettings& settings = window.Settings();
  workbench::QtWriterView writer(*window.Writer(), prompts, sound, runner, settings.devices,
                                 settings.catalogue, settings.program_folder);
  workbench::PreviewController preview(*window.Compiler(), settings.program_folder);
  compile.SetProjectPathSource([&project_menu] { return project_menu.ProjectPath(); });
  prompts.SetProjectPathSource([&project_menu] { return project_menu.ProjectPath(); });
  QObject::connect(compile.Notice(), &workbench::CompileNotice::LoadRequested, &window,
                   [&](const QString& dat_path) {
                     // Not in the middle of a writer run.
                     if (writer.Logic().Busy())
                       return;
                     window.ShowWriterPage();
                     writer.Logic().LoadDatFile(dat_path.toStdString());
                   });
  // The grids' column widths and each file dialog's folder are kept for the next run.
  const QString user_state = workbench::UserStateFile();
  workbench::RememberGridColumns(window, user_state);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    workbench::RememberWindowSize(window, user_state, screen->availableGeometry());
  prompts.SetFolderStore(user_state);

  workbench::StartupWindow startup(prompts, sound, runner, settings.setup, settings.catalogue,
                                   settings.program_folder);
  workbench::FirmwareFlow firmware(writer.Logic(), writer, startup);
  QObject::connect(&startup, &workbench::StartupWindow::Passed, &window, [&] {
    window.show();
    open_requested_project();
  });
  // Without a box the Compiler page is still of use; the firmware check follows the box.
  workbench::WriterBoxWatch box_watch(
      [] { return hidlink::WriterBoxAttached(KIT_BOX_VENDOR_ID, KIT_BOX_PRODUCT_ID); });
  QObject::connect(&startup, &workbench::StartupWindow::PassedWithoutWriter, &window, [&] {
    window.show();
    firmware.WentOnWithoutWriter();
    box_watch.Start();
    open_requested_project();
  });
  QObject::connect(&box_watch, &workbench::WriterBoxWatch::Attached, &window,
                   [&] { firmware.BoxAttached(); });
  startup.SetUpdateProgress([&firmware](int percent) { firmware.UpdateProgress(percent); });
  QObject::connect(&startup, &workbench::StartupWindow::PassedWithoutUpdate, &window, [&] {
    window.show();
    firmware.WentOnWithoutUpdate();
    open_requested_project();
  });
  QObject::connect(window.Writer()->B_CheckFirmware, &QPushButton::clicked, &window,
                   [&] { firmware.CheckFirmwareClicked(); });
  QObject::connect(&startup, &workbench::StartupWindow::Cancelled, &application, [&] {
    window.close();
    QCoreApplication::quit();
  });
  startup.show();
  sound.Play(workbench::SystemSoundAlias::kSystemDefault);
  return application.exec();
}
