#include "compile/compile_controller.h"

#include <unistd.h>

#include <QStatusBar>

#include "compile/compile_summary.h"
#include "core/dialog_folders.h"
#include "core/workbench_settings.h"
#include "ui/compile_notice.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"
#include "userfolders/user_folders.h"

namespace workbench {

namespace {

std::string FolderWithSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder : folder + "/";
}

}  // namespace

ToolRunOptions WorkbenchToolRunOptions(const WorkbenchSettings& settings, Prompts& prompts) {
  ToolRunOptions options;
  options.debug_mode = settings.debug_mode;
  options.show_command_line = [&prompts](const std::string& command_line) {
    prompts.ShowMessage(command_line, "Thread!", PromptIcon::kInformation, PromptButtons::kOk);
  };
  if (isatty(STDOUT_FILENO) == 0)
    options.debug_output_path = KitWorkFolder(settings.program_folder) + "temp/ToolOutput.log";
  return options;
}

CompileController::CompileController(MainWindow& window, Prompts& prompts, SystemSound& sound,
                                     ToolRunner& runner)
    : QObject(&window), window_(window), prompts_(prompts), sound_(sound),
      pipeline_(window.Settings().devices, window.Settings().catalogue, runner,
                FolderWithSlash(window.Settings().program_folder),
                KitWorkFolder(window.Settings().program_folder)),
      notice_(new CompileNotice(window.statusBar())) {
  window.statusBar()->addWidget(notice_, 1);
  notice_->hide();
  connect(window.Compiler(), &CompilerPage::CompileRequested, this, [this] { Compile(); });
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
  CompileJob job = window_.Compiler()->Job();
  const std::string suggested = project_path_ ? SuggestedDatName(project_path_()) : std::string();
  CompileResult result = RunCompileClick(job, pipeline_, prompts_, sound_, suggested);
  if (result.end == CompileEnd::kSucceeded) {
    const std::string checksum = SetupLogCheckSum(SetupLogPath(result.dat_path));
    notice_->ShowCompiled(QString::fromStdString(CompiledText(result.dat_path, checksum)),
                          QString::fromStdString(result.dat_path));
  }
  SetCompileControlsEnabled(true);
  return result;
}

}  // namespace workbench
