/*
 * Links the Compiler page's compile request to RunCompileClick, which reaches the page through an
 * adapter. The adapter keeps no project state, asking the window's current page at each call.
 * Prompts, sounds, pipeline and catalogue are handed over with it, and the click's result goes
 * back to the caller.
 */
#include "compile/CompileController.h"

#include "compiler_page.h"
#include "main_window.h"
#include "project_editing.h"
#include "prompts.h"
#include "workbench_settings.h"

#include <unistd.h>

namespace kit {

namespace {

// Lets file names be appended directly: "/opt/kit" becomes "/opt/kit/", and a folder already
// ending in a slash stays as it is.
std::string FolderWithSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder : folder + "/";
}

}  // namespace

ToolRunOptions WorkbenchToolRunOptions(const workbench::WorkbenchSettings& settings,
                                       workbench::Prompts& prompts) {
  ToolRunOptions options;
  options.debugMode = settings.debug_mode;
  // Holds the prompts by reference, so they must outlive the options and every copy of this
  // callback.
  options.showCommandLine = [&prompts](const std::string& commandLine) {
    prompts.ShowMessage(commandLine, "Thread!", workbench::PromptIcon::kInformation,
                        workbench::PromptButtons::kOk);
  };
  if (isatty(STDOUT_FILENO) == 0)
    options.debugOutputPath = FolderWithSlash(settings.program_folder) + "temp/ToolOutput.log";
  return options;
}

// The Compiler page and the page selector as the Compile click sees them.
class CompileController::PageAdapter : public CompilerPage {
 public:
  explicit PageAdapter(workbench::MainWindow& window) : window_(window) {}

  void SetCompileControlsEnabled(bool enabled) override {
    window_.Compiler()->SetCompileEnabled(enabled);
    window_.SetPageSelectorEnabled(enabled);
    // The memory gauge keeps "Compile" off for a project that does not fit the device.
    if (enabled)
      window_.Compiler()->UpdateMemoryUsage();
  }
  bool AnyGroupHasEntry() const override {
    // A highest used group of 0 counts as no entry; anything from 1 up allows the compile.
    return window_.Compiler()->Project().HighestUsedGroup() > 0;
  }
  CompileSelection Selection() const override {
    const workbench::CompilerPage& page = *window_.Compiler();
    return {page.DeviceSymbol(), page.Project().CompressionIndex(), page.PackNumberText(),
            page.VoiceOutputText()};
  }
  int32_t WriteScriptFiles() override { return window_.Compiler()->WriteScriptFiles(); }
  std::string CompileProblem() const override {
    return workbench::VoiceFileProblems(window_.Compiler()->Project());
  }

 private:
  workbench::MainWindow& window_;
};

// The window becomes the QObject parent and deletes the controller if it still exists then.
// catalogue_ is declared before pipeline_, so it is ready when the pipeline is built from it and
// is destroyed after it.
CompileController::CompileController(workbench::MainWindow& window, workbench::Prompts& prompts,
                                     SystemSound& sound, ToolRunner& runner)
    : QObject(&window),
      prompts_(prompts),
      sound_(sound),
      catalogue_(window.Settings().devices, window.Settings().catalogue,
                 FolderWithSlash(window.Settings().program_folder)),
      pipeline_(catalogue_, runner, FolderWithSlash(window.Settings().program_folder)),
      page_(std::make_unique<PageAdapter>(window)) {
  connect(window.Compiler(), &workbench::CompilerPage::compileRequested, this,
          [this] { Compile(); });
}

// Defined here because deleting page_ needs the complete PageAdapter, which the header only
// declares.
CompileController::~CompileController() = default;

CompileClickResult CompileController::Compile() {
  return RunCompileClick(*page_, prompts_, sound_, pipeline_, catalogue_);
}

}  // namespace kit
