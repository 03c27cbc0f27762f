#include "compile/compile_controller.h"

#include <unistd.h>

#include <QCoreApplication>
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
#include "ui/project_edits.h"
#include "userfolders/user_folders.h"

namespace workbench {

namespace {

std::string FolderWithSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder : folder + "/";
}

// The click's boxes and sounds, with the pipeline run on a worker thread whose end is handed
// back through its finished signal; the status bar shows the progress meanwhile.
class WorkerClickReporter : public CompileClickReporter {
 public:
  WorkerClickReporter(Prompts& prompts, SystemSound& sound, const MessageCatalogue& messages,
                      std::string suggested_name, CompileProgressBar& bar,
                      const std::function<void(const CompileProgress&)>& hook)
      : CompileClickReporter(prompts, sound, messages, std::move(suggested_name)), bar_(bar),
        hook_(hook) {}
  ~WorkerClickReporter() override { StopAndWait(); }
  WorkerClickReporter(const WorkerClickReporter&) = delete;
  WorkerClickReporter& operator=(const WorkerClickReporter&) = delete;

  void RunSteps(Steps steps, StepsDone done) override {
    CompileControl control;
    control.cancel = &cancel_;
    CompileProgressBar* bar = &bar_;
    const std::function<void(const CompileProgress&)>& hook = hook_;
    control.progress = [bar, &hook](const CompileProgress& where) {
      if (hook)
        hook(where);
      const int value = CompileProgressValue(where);
      const QString text = QString::fromStdString(CompileProgressText(where));
      // Posted in order; one posted after the bar has gone is dropped with it.
      QMetaObject::invokeMethod(
          bar, [bar, value, text] { bar->SetProgress(value, text); }, Qt::QueuedConnection);
    };
    bar_.Start();
    stop_ =
        QObject::connect(&bar_, &CompileProgressBar::CancelRequested, [this] { cancel_.Cancel(); });
    auto outcome = std::make_shared<CompileOutcome>();
    worker_ = QThread::create(
        [steps = std::move(steps), control, outcome] { *outcome = steps(control); });
    QObject::connect(worker_, &QThread::finished, &bar_, [this, outcome, done = std::move(done)] {
      Release();
      done(*outcome);
    });
    worker_->start();
  }

 private:
  void Release() {
    QObject::disconnect(stop_);
    bar_.hide();
    if (worker_ != nullptr)
      worker_->deleteLater();
    worker_ = nullptr;
  }
  // Leaving while the pipeline runs (the window closes): it stops first.
  void StopAndWait() {
    if (worker_ == nullptr)
      return;
    cancel_.Cancel();
    worker_->wait();
    QObject::disconnect(stop_);
    delete worker_;
    worker_ = nullptr;
  }

  CompileProgressBar& bar_;
  const std::function<void(const CompileProgress&)>& hook_;
  CancelFlag cancel_;
  QMetaObject::Connection stop_;
  QThread* worker_ = nullptr;
};

}  // namespace

// A compile in progress: its job, a copy of the project the worker reads, and its reporter.
struct CompileController::Compiling {
  ProjectSnapshot project;  // the job works from it
  std::unique_ptr<CompileJob> job;
  std::unique_ptr<CompileClickReporter> reporter;
  std::function<void(const CompileResult&)> done;
};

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

CompileController::~CompileController() = default;

void CompileController::Compile(std::function<void(const CompileResult& result)> done) {
  if (running_)
    return;
  SetCompileControlsEnabled(false);
  notice_->hide();
  // The worker reads its own copy: the page stays open to edits while it runs.
  auto running = std::make_unique<Compiling>();
  running->project = window_.State().Values();
  const ProjectSnapshot& project = running->project;
  running->job = std::make_unique<CompileJob>(project.project, window_.Settings(), project.device,
                                              project.trigger_mode, project.voice_output);
  const std::string suggested = project_path_ ? SuggestedDatName(project_path_()) : std::string();
  running->reporter = std::make_unique<WorkerClickReporter>(prompts_, sound_, pipeline_.Messages(),
                                                            suggested, *progress_, progress_hook_);
  running->done = std::move(done);
  running_ = std::move(running);
  RunCompile(*running_->job, pipeline_, *running_->reporter,
             [this](const CompileResult& result) { Ended(result); });
}

void CompileController::Ended(const CompileResult& result) {
  const bool converted = result.end == CompileEnd::kRatesConverted;
  if (converted) {
    window_.Compiler()->Edits().Record("Convert to Chip Rates", [&] {
      window_.State().Change(ProjectChange::kItems,
                             [&](ProjectSnapshot& values) { values.project = *result.converted; });
    });
  }
  if (result.end == CompileEnd::kSucceeded) {
    notice_->ShowCompiled(
        QString::fromStdString(CompiledText(result.dat_path, result.outcome.checksum)),
        QString::fromStdString(result.dat_path));
  } else if (result.end == CompileEnd::kCancelled) {
    notice_->ShowLine(QString::fromStdString(CancelledText(result.dat_path)));
  }
  SetCompileControlsEnabled(true);
  // The reporter goes after its own handler has returned.
  std::unique_ptr<Compiling> ended = std::move(running_);
  const std::function<void(const CompileResult&)> done = std::move(ended->done);
  QMetaObject::invokeMethod(
      this, [ended = std::shared_ptr<Compiling>(std::move(ended))] {}, Qt::QueuedConnection);
  // The converted project compiles at once, as the click asked for.
  if (converted) {
    Compile(done);
    return;
  }
  if (done)
    done(result);
}

}  // namespace workbench
