#include "headless/headless_build.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>
#include <system_error>

#include "core/compile_job.h"
#include "core/project_editing.h"
#include "core/script_writer.h"
#include "core/workbench_settings.h"
#include "headless/language_builds.h"
#include "headless/work_folder_lock.h"
#include "pipeline/run_compile.h"
#include "project_file/project_file.h"
#include "toolio/file_identity.h"
#include "toolio/signal_cleanup.h"
#include "toolrunner/blocking_tool_runner.h"

namespace workbench {

namespace {

namespace fs = std::filesystem;

constexpr const char* kToolOutputLog = "ToolOutput.log";

// File names are appended to the result by plain concatenation, so the slash has to be there:
// "/tmp/x" becomes "/tmp/x/" and "/tmp/x/" stays as it is.
std::string WithSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder : folder + "/";
}

// The file system is asked first, so that a link to the same file counts as the same. When that
// gives no match, for instance because the DAT file does not exist yet, the normalised paths
// decide.
bool SamePath(const fs::path& left, const fs::path& right) {
  std::error_code error;
  if (fs::equivalent(left, right, error))
    return true;
  return left.lexically_normal() == right.lexically_normal();
}

// A fresh folder of this build's own, registered for removal on a signal (in *cleanup_slot);
// empty on failure.
std::string MakeFreshWorkFolder(int* cleanup_slot) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error)
    return {};
  std::string pattern = (base / "velmora-build-XXXXXX").string();
  const toolio::BlockedTerminationSignals blocked;
  if (::mkdtemp(pattern.data()) == nullptr)
    return {};
  *cleanup_slot = toolio::RegisterTemporaryFolder(pattern);
  return pattern;
}

// Names the step that failed and the file that holds its messages. `temp` must end in a slash,
// because the file names are appended to it. kNone leaves the switch and gets the general text at
// the end.
std::string StepFailureText(CompileStep step, int32_t result, const std::string& temp) {
  const std::string code = " (result " + std::to_string(result) + ")";
  const std::string tool_output = temp + kToolOutputLog;
  switch (step) {
    case CompileStep::kScriptFiles:
      return "writing the voice script and table into " + temp + " failed" + code;
    case CompileStep::kScriptCompiler:
      return "qv7gen failed" + code + "; its messages are in " + tool_output;
    case CompileStep::kLinkScript:
      return "writing the link script " + temp + "result.lns failed" + code;
    case CompileStep::kImageLinker:
      return "voxgen failed" + code + "; its log is " + temp +
             "VoxGen.log (console: " + tool_output + ")";
    case CompileStep::kSetupLog:
      return "the image check or the setup log failed" + code + "; the checker's report is " +
             temp + "temp.csm (console: " + tool_output + ")";
    case CompileStep::kNone:
      break;
  }
  return "the compile failed" + code;
}

class HeadlessBuild : public CompileReporter {
 public:
  // Without `target` the build reads the project file itself.
  HeadlessBuild(const HeadlessOptions& options, const std::string& program_folder,
                std::ostream& out, std::ostream& err, const BuildTarget* target = nullptr)
      : options_(options), program_folder_(program_folder), out_(out), err_(err), target_(target) {}

  int Run();

  // The compile's side, on the console.
  void Refused(CompileEnd reason, const std::string& text) override {
    if (reason == CompileEnd::kTooLarge) {
      code_ = Fail(kBuildProjectError, "the project does not fit the device: " + text);
      return;
    }
    code_ = Fail(kBuildProjectError, text);
  }
  void Warn(const std::string& text) override { err_ << "Warning! " << text << "\n"; }
  CompileEnd ChooseOutput(CompileJob& job) override;
  void Failed(const std::string& text, const CompileOutcome& outcome,
              const std::string& reason) override {
    if (outcome.failed_step == CompileStep::kScriptFiles &&
        outcome.result == kScriptConversionFailed) {
      code_ = Fail(kBuildCompileFailed, text + " " + reason);
      return;
    }
    const std::string time_out = runner_->TimedOut() ? " " + runner_->TimeOutText() : "";
    code_ =
        Fail(kBuildCompileFailed,
             text + " " + StepFailureText(outcome.failed_step, outcome.result, Temp()) + time_out);
  }
  void Succeeded(const CompileJob&) override {
    out_ << "built " << out_path_.string() << " and " << SetupLogPath(out_path_.string()) << "\n";
    if (fresh_work_folder_) {
      std::error_code ignored;
      fs::remove_all(work_folder_, ignored);
      toolio::ForgetTemporary(work_folder_slot_);
    }
    code_ = kBuildSucceeded;
  }

 private:
  int Fail(int code, const std::string& message) {
    err_ << message << "\n";
    if (dat_file_)
      dat_file_->RemoveAfterFailure();
    if (!work_folder_.empty())
      err_ << "work files kept in " << work_folder_ << "\n";
    // Kept for reading, also when a signal ends the program later.
    toolio::ForgetTemporary(work_folder_slot_);
    return code;
  }
  int CheckPaths();
  int CheckVoiceFiles(const VoiceProject& project);
  int Compile(const BuildTarget& target);
  int PrepareWorkFolder();
  std::string Temp() const { return WithSlash(work_folder_) + "temp/"; }

  const HeadlessOptions& options_;
  const std::string& program_folder_;
  std::ostream& out_;
  std::ostream& err_;
  const BuildTarget* target_;
  fs::path project_path_;
  fs::path out_path_;
  // What a failure may remove at --out: set once the paths are checked.
  std::unique_ptr<DatFileGuard> dat_file_;
  std::string work_folder_;
  bool fresh_work_folder_ = false;
  int work_folder_slot_ = -1;  // a fresh folder's registration for removal on a signal
  WorkFolderLock work_folder_lock_;
  int code_ = kBuildCompileFailed;
  BlockingToolRunner* runner_ = nullptr;
  CompilePipeline* pipeline_ = nullptr;
};

// Sets project_path_ on the way, but out_path_ and dat_file_ only at the end, when no check has
// refused the path.
int HeadlessBuild::CheckPaths() {
  std::error_code error;
  project_path_ = fs::absolute(options_.project_path, error).lexically_normal();
  const fs::path out = fs::absolute(options_.out_path, error).lexically_normal();
  if (error || out.filename().empty()) {
    err_ << "--out names no file: " << options_.out_path << "\n";
    return kBuildUsageError;
  }
  if (fs::is_directory(out, error)) {
    err_ << "--out names a folder: " << out.string() << "\n";
    return kBuildUsageError;
  }
  // A device, pipe or socket cannot hold a DAT file, and must never be removed as one.
  if (const std::optional<toolio::FileIdentity> present = toolio::FileAt(out.string());
      present && !present->regular) {
    err_ << "--out names " << out.string() << ", which is not a regular file\n";
    return kBuildUsageError;
  }
  // The setup log's name is derived from --out, so the log can hit the project file even when the
  // DAT file does not.
  const fs::path setup_log = SetupLogPath(out.string());
  if (SamePath(out, project_path_) || SamePath(setup_log, project_path_)) {
    err_ << "the DAT file or its setup log would overwrite the project file\n";
    return kBuildUsageError;
  }
  // The voice script names the work folder's files between double quotes, one per line.
  const fs::path work = options_.work_folder.empty() ? fs::temp_directory_path(error)
                                                     : fs::absolute(options_.work_folder, error);
  // Without --work the folder tested is the parent of the one MakeFreshWorkFolder will create. The
  // name added there brings in no quote or line break, so testing the parent is enough.
  if (!FitsVoiceScript(work.string())) {
    err_ << (options_.work_folder.empty() ? "the temporary folder " : "--work ") << work.string()
         << ": a folder whose path holds a double quote or a line break cannot be named in the "
            "voice script; choose another\n";
    return kBuildUsageError;
  }
  // Set last: after a refusal above there is no guard, so nothing at --out can be removed.
  out_path_ = out;
  dat_file_ = std::make_unique<DatFileGuard>(out.string());
  return kBuildSucceeded;
}

// Needs the restored items, so it cannot be part of CheckPaths. Both outputs are tested against
// the voices, since the setup log would overwrite a file just as the DAT file would. Mutes are
// left out.
int HeadlessBuild::CheckVoiceFiles(const VoiceProject& project) {
  std::vector<std::string> voices;
  for (const VoiceItem& item : project.Items())
    if (!item.IsMute())
      voices.push_back(item.path);
  for (const std::string& output : {out_path_.string(), SetupLogPath(out_path_.string())}) {
    if (const std::string* voice = toolio::InputAtOutput(output, voices)) {
      err_ << "the DAT file or its setup log would overwrite the voice file " << *voice << "\n";
      return kBuildUsageError;
    }
  }
  return kBuildSucceeded;
}

int HeadlessBuild::PrepareWorkFolder() {
  work_folder_ = options_.work_folder;
  if (work_folder_.empty()) {
    work_folder_ = MakeFreshWorkFolder(&work_folder_slot_);
    fresh_work_folder_ = true;
    if (work_folder_.empty())
      return Fail(kBuildCompileFailed, "cannot create a work folder");
  }
  std::error_code error;
  work_folder_ = fs::absolute(work_folder_, error).lexically_normal().string();
  fs::create_directories(work_folder_, error);
  if (!work_folder_lock_.Take(work_folder_)) {
    // The folder and --out may be another build's at work: neither is touched.
    err_ << work_folder_lock_.Error() << "\n";
    work_folder_.clear();
    return kBuildCompileFailed;
  }
  fs::create_directories(fs::path(work_folder_) / "temp", error);
  if (error)
    return Fail(kBuildCompileFailed, "cannot create " + work_folder_ + "/temp: " + error.message());
  return kBuildSucceeded;
}

// Gives the compile the path that CheckPaths accepted and gets the work folder ready. When it
// cannot, it sets code_ itself before it returns kNoOutput, because Run returns whatever code_
// holds.
CompileEnd HeadlessBuild::ChooseOutput(CompileJob& job) {
  // voxgen could only say "result -4" for a DAT file in a folder that does not exist.
  std::error_code no_folder;
  if (const fs::path folder = out_path_.parent_path();
      !folder.empty() && !fs::is_directory(folder, no_folder)) {
    code_ = Fail(kBuildCompileFailed, "cannot create " + out_path_.string());
    return CompileEnd::kNoOutput;
  }
  if (const int code = PrepareWorkFolder(); code != kBuildSucceeded) {
    code_ = code;
    return CompileEnd::kNoOutput;
  }
  // A reused work folder's log holds this build's output only.
  std::error_code stale;
  // Usually there is no old log to remove, so the error is not looked at.
  fs::remove(Temp() + kToolOutputLog, stale);
  // Runner and pipeline are built in Run before the work folder is known; they are told of it
  // here, once it exists.
  runner_->SetDebugOutputPath(Temp() + kToolOutputLog);
  pipeline_->SetWorkFolder(WithSlash(work_folder_));
  job.output_path = out_path_.string();
  return CompileEnd::kSucceeded;
}

int HeadlessBuild::Run() {
  if (const int code = CheckPaths(); code != kBuildSucceeded)
    return code;

  if (target_ != nullptr)
    return Compile(*target_);
  const WorkbenchSettings settings = WorkbenchSettings::Load(program_folder_);
  const ParsedProject parsed = ReadProjectFile(project_path_.string());
  if (!parsed.document)
    return Fail(kBuildProjectError, project_path_.string() + ": " + parsed.error.Text());
  RestoreResult restore = RestoreProject(*parsed.document, settings.devices, settings.setup,
                                         program_folder_, project_path_.parent_path().string());
  if (!restore.restored)
    return Fail(kBuildProjectError, project_path_.string() + ": " + restore.error.Text());
  const RestoredProject& restored = *restore.restored;
  if (!restored.project.Languages().empty())
    return Fail(kBuildUsageError, project_path_.string() + " holds the languages " +
                                      LanguageCodesText(restored.project) +
                                      ": name one with --language LANG, or all");
  if (!restored.missing_paths.empty()) {
    if (const int code = CheckVoiceFiles(restored.project); code != kBuildSucceeded)
      return code;
    return Fail(kBuildProjectError, UnusableFilesMessage(restored));
  }
  return Compile({&settings, restored.selection, &restored.project});
}

int HeadlessBuild::Compile(const BuildTarget& target) {
  const WorkbenchSettings& settings = *target.settings;
  if (const int code = CheckVoiceFiles(*target.project); code != kBuildSucceeded)
    return code;

  ToolRunOptions run_options;
  // Debug mode keeps the tools' console output, in the work folder's log.
  run_options.debug_mode = true;
  run_options.show_command_line = [this](const std::string& command_line) {
    out_ << command_line << "\n";
  };
  BlockingToolRunner runner(run_options);
  CompilePipeline pipeline(settings.devices, settings.catalogue, runner,
                           WithSlash(program_folder_));
  runner_ = &runner;
  pipeline_ = &pipeline;
  CompileJob job(*target.project, settings, target.selection.device, target.selection.trigger_mode,
                 target.selection.voice_output);
  RunCompile(job, pipeline, *this);
  return code_;
}

}  // namespace

namespace {

// The options Qt itself reads from a window start's command line (QGuiApplication and
// QApplication; X11's among them), and whether each takes the next argument as its value.
// Qt accepts them with one dash or two, and "-style=NAME" forms.
struct QtOption {
  std::string_view name;
  bool takes_value;
};
// The names stand without their dashes and must match in full; QtOptionLength strips the dashes
// and any "=value" first.
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"qmljsdebugger", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"name", true},
    {"icon", true},
    {"visual", true},
    {"ncols", true},
    {"cmap", false},
    {"im", true},
    {"inputstyle", true},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"testability", false},
};

// How many arguments a Qt option at `argument` covers (itself and its value): 0 when it is
// not one of Qt's.
size_t QtOptionLength(const std::string& argument) {
  // One dash or two give the same name, and a word without a dash is no option. "-platform" covers
  // 2 arguments, "-style=fusion" 1 because its value is inside, "-reverse" 1 and "-foo" 0.
  std::string_view name(argument);
  if (name.starts_with("--"))
    name.remove_prefix(1);
  if (!name.starts_with("-"))
    return 0;
  name.remove_prefix(1);
  const size_t equals = name.find('=');
  const bool inline_value = equals != std::string_view::npos;
  if (inline_value)
    name = name.substr(0, equals);
  for (const QtOption& option : kQtOptions)
    if (option.name == name)
      return option.takes_value && !inline_value ? 2 : 1;
  return 0;
}

}  // namespace

LaunchRequest ParseLaunchArguments(const std::vector<std::string>& arguments) {
  LaunchRequest request;
  const auto usage = [&request](std::string error) {
    request.mode = LaunchMode::kUsageError;
    request.error = std::move(error);
    return request;
  };
  bool headless = false;
  std::string unknown;
  std::string unknown_option;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      request.mode = LaunchMode::kHelp;
      return request;
    }
    std::string* target = nullptr;
    if (argument == "--build")
      target = &request.options.project_path;
    if (argument == "--out")
      target = &request.options.out_path;
    if (argument == "--work")
      target = &request.options.work_folder;
    if (argument == "--language")
      target = &request.options.language;
    if (argument == "--header")
      target = &request.options.header_path;
    if (argument == "--import-prompts")
      target = &request.options.prompt_list;
    if (argument == "--device")
      target = &request.options.device;
    if (target == nullptr) {
      // Qt's own options belong to the window (-platform offscreen ...); another option is a
      // mistake that must not open a window. A plain word is the project the window opens.
      if (const size_t length = QtOptionLength(argument); length > 0) {
        i += length - 1;
      } else if (argument.starts_with('-')) {
        if (unknown_option.empty())
          unknown_option = argument;
      } else if (request.project_to_open.empty()) {
        request.project_to_open = argument;
      }
      if (unknown.empty())
        unknown = argument;
      continue;
    }
    headless = true;
    if (i + 1 >= arguments.size() || arguments[i + 1].empty())
      return usage(argument + " needs a value");
    if (!target->empty())
      return usage(argument + " given twice");
    *target = arguments[++i];
  }
  if (!unknown_option.empty())
    return usage("unknown option " + unknown_option);
  if (!headless)
    return request;
  if (!unknown.empty())
    return usage("unknown argument " + unknown);
  const HeadlessOptions& options = request.options;
  if (!options.prompt_list.empty()) {
    if (!options.project_path.empty() || !options.language.empty() ||
        !options.header_path.empty() || !options.work_folder.empty())
      return usage("--import-prompts takes only --out P.vvp and --device NAME");
    if (options.out_path.empty())
      return usage("--out P.vvp is missing");
    request.mode = LaunchMode::kImportPrompts;
    return request;
  }
  if (!options.device.empty())
    return usage("--device goes with --import-prompts (or --fit)");
  if (request.options.project_path.empty())
    return usage("--build PROJECT is missing");
  if (request.options.out_path.empty())
    return usage("--out FILE.dat is missing");
  request.mode = LaunchMode::kBuild;
  return request;
}

std::string HeadlessHelpText() {
  return "Usage: Velmora_Sound_Compiler [--build PROJECT --out FILE.dat [--work FOLDER]] [--help]\n"
         "       Velmora_Sound_Compiler --build PROJECT --out DIR --language LANG|all\n"
         "                              [--header FILE.h] [--work FOLDER]\n"
         "       Velmora_Sound_Compiler --import-prompts LIST.csv --out PROJECT [--device NAME]\n"
         "       Velmora_Sound_Compiler --fit PROJECT --out FITTED.vvp [--device NAME] [--min-q "
         "Q]\n"
         "                              [--language LANG]\n"
         "       Velmora_Sound_Compiler --quality PROJECT [--device NAME]\n"
         "       Velmora_Sound_Compiler [PROJECT]\n"
         "\n"
         "Without options the workbench window opens, with the voice project file PROJECT when\n"
         "one is named.\n"
         "\n"
         "  --build PROJECT   compile the voice project file PROJECT without a window, through "
         "the\n"
         "                    same steps as \"Compile\" (voice script and table, qv7gen, link\n"
         "                    script, voxgen, voxchk, setup log)\n"
         "  --out FILE.dat    the DAT file to write; its setup log goes beside it (FILE.log)\n"
         "  --work FOLDER     keep the work files (temp/Script.txt, temp/Table.txt, tool logs) in\n"
         "                    FOLDER; by default each build uses a fresh temporary folder, "
         "removed\n"
         "                    after a successful build and kept after a failed one\n"
         "  --language LANG   for a project of languages: build LANG, or every language with\n"
         "                    \"all\"; --out then names a folder that gets NAME-LANG.dat and\n"
         "                    NAME-LANG.log for each, and a summary line each\n"
         "  --header FILE.h   also write a C header naming each voice group with its number and\n"
         "                    longest playing time, the device, trigger mode and DAT checksums\n"
         "  --import-prompts LIST.csv\n"
         "                    make (or update) the voice project --out from a prompt list: one\n"
         "                    prompt a row (name, group, one text column per language);\n"
         "                    prompts not yet recorded are spoken placeholders\n"
         "  --device NAME     the device of a new project made by --import-prompts\n"
         "  --fit PROJECT     fit the project (with --language, one language of it) to a chip\n"
         "                    and write the fitted project to --out; --device and --min-q as\n"
         "                    --fit's own usage text says\n"
         "  --quality PROJECT print, as CSV, the Q of every rate and type the fit considers for\n"
         "                    each voice item (with --device, the bytes on that device)\n"
         "  --help            show this text\n"
         "\n"
         "Exit codes: 0 built; 1 bad command line; 2 the project cannot be used; 3 a compile\n"
         "step failed. A failed build leaves no DAT file at FILE.dat.\n";
}

std::string ProgramFolderOf(const char* argv0) {
  std::error_code error;
  // The link leads to the running program's file, even when it was started through PATH or a
  // symbolic link. If it cannot be read, argv[0] is used, taken from the current folder, with null
  // treated as empty.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error)
    return self.parent_path().string();
  return fs::absolute(argv0 != nullptr ? argv0 : "", error).parent_path().string();
}

int RunHeadlessBuild(const HeadlessOptions& options, const std::string& program_folder,
                     std::ostream& out, std::ostream& err) {
  if (!options.language.empty() || !options.header_path.empty())
    return RunLanguageBuilds(options, program_folder, out, err);
  return HeadlessBuild(options, program_folder, out, err).Run();
}

int RunTargetBuild(const HeadlessOptions& options, const std::string& program_folder,
                   const BuildTarget& target, std::ostream& out, std::ostream& err) {
  return HeadlessBuild(options, program_folder, out, err, &target).Run();
}

int RunHeadless(const LaunchRequest& request, const std::string& program_folder, std::ostream& out,
                std::ostream& err) {
  switch (request.mode) {
    case LaunchMode::kHelp:
      out << HeadlessHelpText();
      return kBuildSucceeded;
    case LaunchMode::kUsageError:
      err << request.error << "\n\n" << HeadlessHelpText();
      return kBuildUsageError;
    case LaunchMode::kImportPrompts:
      return RunImportPrompts(request.options, program_folder, out, err);
    case LaunchMode::kBuild:
      // The tools inherit standard input; a tool waiting for a key must read end of input
      // instead of stopping an unattended build.
      if (std::freopen("/dev/null", "r", stdin) == nullptr)
        err << "cannot detach standard input\n";
      return RunHeadlessBuild(request.options, program_folder, out, err);
    case LaunchMode::kWindow:
      break;
  }
  return kBuildUsageError;
}

}  // namespace workbench
