#include "compile/compile_controller.h"

#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include "compile/compile_summary.h"
#include "core/dialog_folders.h"
#include "core/workbench_settings.h"
#include "toolrunner/cancel_flag.h"
#include "ui/compile_notice.h"
#include "ui/compile_progress.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"
#include "userfolders/user_folders.h"

namespace workbench {

namespace {

std::string FolderWithSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder : folder + "/";
}

// The click's boxes and sounds, with the pipeline run on a worker thread while this thread
// processes its events (the window stays alive) and shows the progress.
class WorkerClickReporter : public CompileClickReporter {
 public:
  WorkerClickReporter(Prompts& prompts, SystemSound& sound, const MessageCatalogue& messages,
                      std::string suggested_name, CompileProgressBar& bar,
                      const std::function<void(const CompileProgress&)>& hook)
      : CompileClickReporter(prompts, sound, messages, std::move(suggested_name)), bar_(bar),
        hook_(hook) {}

  CompileOutcome RunSteps(const Steps& steps) override {
    CancelFlag cancel;
    CompileControl control;
    control.cancel = &cancel;
    CompileProgressBar* bar = &bar_;
    control.progress = [bar, this](const CompileProgress& where) {
      if (hook_)
        hook_(where);
      const int value = CompileProgressValue(where);
      const QString text = QString::fromStdString(CompileProgressText(where));
      // Posted in order; one posted after the bar has gone is dropped with it.
      QMetaObject::invokeMethod(
          bar, [bar, value, text] { bar->SetProgress(value, text); }, Qt::QueuedConnection);
    };
    bar_.Start();
    const QMetaObject::Connection stop = QObject::connect(
        &bar_, &CompileProgressBar::CancelRequested, [&cancel] { cancel.Cancel(); });
    CompileOutcome outcome;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker;
    try {
      worker = std::thread([&] {
        outcome = steps(control);
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
      });
    } catch (const std::system_error&) {
      // No thread to be had: the compile runs here, as it always could.
      outcome = steps(control);
      done.store(true);
    }
    if (!done.load())
      loop.exec();
    // The loop also ends when the application quits: the compile then stops first.
    if (!done.load())
      cancel.Cancel();
    if (worker.joinable())
      worker.join();
    QObject::disconnect(stop);
    bar_.hide();
    return outcome;
  }

 private:
  CompileProgressBar& bar_;
  const std::function<void(const CompileProgress&)>& hook_;
};

}  // namespace

ToolRunOptions WorkbenchToolRunOptions(const WorkbenchSettings& settings, Prompts& prompts) {
  ToolRunOptions options;
  options.debug_mode = settings.debug_mode;
  options.show_command_line = [&prompts](const std::string& command_line) {
    const auto show = [&prompts, &command_line] {
      prompts.ShowMessage(command_line, "Thread!", PromptIcon::kInformation, PromptButtons::kOk);
    };
    // A compile's tools start on its worker thread; boxes belong to the window's.
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && application->thread() != QThread::currentThread())
      QMetaObject::invokeMethod(application, show, Qt::BlockingQueuedConnection);
    else
      show();
  };
  if (isatty(STDOUT_FILENO) == 0)
    options.debug_output_path = KitWorkFolder(settings.program_folder) + "temp/ToolOutput.log";
  return options;
}

CompileController::CompileController(MainWindow& window, Prompts& prompts, SystemSound& sound,
                                     BlockingToolRunner& runner)
    : QObject(&window), window_(window), prompts_(prompts), sound_(sound),
      pipeline_(window.Settings().devices, window.Settings().catalogue, runner,
                FolderWithSlash(window.Settings().program_folder),
                KitWorkFolder(window.Settings().program_folder)),
      notice_(new CompileNotice(window.statusBar())),
      progress_(new CompileProgressBar(kCompileProgressRange, window.statusBar())) {
  // Permanent: the tips and page texts of the bar's left part never cover them.
  window.statusBar()->addPermanentWidget(progress_);
  window.statusBar()->addPermanentWidget(notice_);
  notice_->hide();
  progress_->hide();
  connect(window.Compiler(), &CompilerPage::CompileRequested, this, [this] { Compile(); });
  // What a notice says is about the project as it was compiled: any change makes it old news.
  window.State().Observe([notice = QPointer<CompileNotice>(notice_)](ProjectChange) {
    if (notice)
      notice->hide();
  });
}

void CompileController::SetCompileControlsEnabled(bool enabled) {
  window_.Compiler()->SetCompileEnabled(enabled);
  window_.SetPageSelectorEnabled(enabled);
  // The memory gauge keeps "Compile" off for a project that does not fit the device.
  if (enabled)
    window_.Compiler()->UpdateMemoryUsage();
}

CompileResult CompileController::Compile() {
  SetCompileControlsEnabled(false);
  notice_->hide();
  // The worker reads its own copy: the page stays open to edits while it runs.
  const ProjectSnapshot project = window_.State().Values();
  CompileJob job(project.project, window_.Settings(), project.device, project.trigger_mode,
                 project.voice_output);
  const std::string suggested = project_path_ ? SuggestedDatName(project_path_()) : std::string();
  WorkerClickReporter reporter(prompts_, sound_, pipeline_.Messages(), suggested, *progress_,
                               progress_hook_);
  CompileResult result = RunCompile(job, pipeline_, reporter);
  if (result.end == CompileEnd::kSucceeded) {
    notice_->ShowCompiled(
        QString::fromStdString(CompiledText(result.dat_path, result.outcome.checksum)),
        QString::fromStdString(result.dat_path));
  } else if (result.end == CompileEnd::kCancelled) {
    notice_->ShowLine(QString::fromStdString(CancelledText(result.dat_path)));
  }
  SetCompileControlsEnabled(true);
  return result;
}

}  // namespace workbench
