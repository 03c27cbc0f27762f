/*
 * Runs the two language commands without a window, both sending progress to `out` and a refusal's
 * reason to `err`. A language build loads settings and project, settles which languages to build,
 * then turns each into a project of its own and hands it to RunTargetBuild. What those builds
 * leave behind, the DAT names and the checksums in the setup logs, is gathered on the way and
 * becomes the C header at the end. The import starts from an existing project or an empty one,
 * changes it in memory and writes it as its last step, so an earlier failure leaves the file as it
 * was.
 */
#include "headless/language_builds.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <system_error>

#include "prompts/firmware_header.h"
#include "prompts/language_summary.h"
#include "prompts/language_variants.h"
#include "prompts/prompt_list.h"
#include "toolio/file_identity.h"
#include "toolio/replacing_file.h"

namespace workbench {

namespace {

namespace fs = std::filesystem;

// The error_code overload reports failure through `error` instead of throwing. Normalising works
// on the text alone and follows no links: "/a/b/../p.vvp" becomes "/a/p.vvp".
fs::path Absolute(const std::string& path) {
  std::error_code error;
  return fs::absolute(path, error).lexically_normal();
}

// Equal text settles the case where neither file exists yet; fs::equivalent then recognises one
// file under two names, such as a hard link, and gives false when it cannot look.
bool SameFile(const fs::path& left, const fs::path& right) {
  std::error_code error;
  return left == right || fs::equivalent(left, right, error);
}

// An empty `restored` means the load failed and `error` says why; callers test it before using the
// project.
struct Loaded {
  std::optional<RestoredProject> restored;
  std::string error;
};

// Reading and restoring fail separately, and both put the path before the reason. The project's
// own folder goes to RestoreProject along with the document.
Loaded LoadProject(const fs::path& path, const WorkbenchSettings& settings) {
  const ParsedProject parsed = ReadProjectFile(path.string());
  if (!parsed.document)
    return {std::nullopt, path.string() + ": " + parsed.error.Text()};
  RestoreResult restore = RestoreProject(*parsed.document, settings.devices, settings.setup,
                                         settings.program_folder, path.parent_path().string());
  if (!restore.restored)
    return {std::nullopt, path.string() + ": " + restore.error.Text()};
  return {std::move(restore.restored), {}};
}

// The four checksum digits the setup log holds after "Check Sum   : ".
std::string ChecksumOfSetupLog(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::string line;
  constexpr std::string_view kKey = "Check Sum   : ";
  while (std::getline(stream, line))
    if (line.starts_with(kKey))
      return line.substr(kKey.size(), 4);
  return "????";
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::string LanguageCodesText(const VoiceProject& project) {
  std::string text;
  for (const ProjectLanguage& language : project.Languages())
    text += (text.empty() ? "" : ", ") + language.code;
  return text;
}

int RunLanguageBuilds(const HeadlessOptions& options, const std::string& program_folder,
                      std::ostream& out, std::ostream& err) {
  // Printing and returning the code in one call lets a refusal be a single return statement.
  const auto fail = [&err](int code, const std::string& message) {
    err << message << "\n";
    return code;
  };
  const WorkbenchSettings settings = WorkbenchSettings::Load(program_folder);
  const fs::path project_path = Absolute(options.project_path);
  const Loaded loaded = LoadProject(project_path, settings);
  if (!loaded.restored)
    return fail(kBuildProjectError, loaded.error);
  const RestoredProject& restored = *loaded.restored;
  if (!restored.missing_paths.empty())
    return fail(kBuildProjectError, UnusableFilesMessage(restored));
  const VoiceProject& project = restored.project;

  // An empty code stands for a project without languages, so the loop below serves both kinds;
  // `out_folder` stays empty in that case.
  std::vector<std::string> codes;
  fs::path out_folder;
  if (project.Languages().empty()) {
    if (!options.language.empty())
      return fail(kBuildUsageError,
                  project_path.string() + " has no languages: build it without --language");
    codes.emplace_back();
  } else {
    if (options.language.empty())
      return fail(kBuildUsageError, project_path.string() + " holds the languages " +
                                        LanguageCodesText(project) +
                                        ": name one with --language LANG, or all");
    // Codes follow the project's order, not the command line's. With en, de and zh, "--language
    // de" gives one code and "all" gives three; an unknown code leaves the list empty and is
    // refused below.
    for (const ProjectLanguage& language : project.Languages())
      if (options.language == "all" || options.language == language.code)
        codes.push_back(language.code);
    if (codes.empty())
      return fail(kBuildUsageError, "--language " + options.language + ": " +
                                        project_path.string() + " holds the languages " +
                                        LanguageCodesText(project));
    out_folder = Absolute(options.out_path);
    std::error_code error;
    if (fs::exists(out_folder, error) && !fs::is_directory(out_folder, error))
      return fail(kBuildUsageError,
                  "--out " + out_folder.string() + " is a file; with --language it names a folder");
    // A folder that is already there is no error here, so `error` is tested and not the returned
    // bool, which is false in that case.
    fs::create_directories(out_folder, error);
    if (error)
      return fail(kBuildCompileFailed,
                  "cannot create the folder " + out_folder.string() + ": " + error.message());
  }
  const fs::path header = options.header_path.empty() ? fs::path() : Absolute(options.header_path);
  // The header is written last, but its path is checked before the first build, so a clash with
  // the project file, a voice file or a prompt's recording is refused before a DAT file is made.
  if (!header.empty()) {
    std::vector<std::string> inputs{project_path.string()};
    for (const VoiceItem& item : project.Items()) {
      if (!item.IsMute() && !item.IsPrompt())
        inputs.push_back(item.path);
      for (const auto& [code, variant] : item.variants)
        if (!variant.recording.empty())
          inputs.push_back(variant.recording);
    }
    if (const std::string* input = toolio::InputAtOutput(header.string(), inputs))
      return fail(kBuildUsageError, "--header would overwrite " + *input);
  }

  EspeakSynthesizer speaker;
  PlaceholderVoices placeholders(DefaultPlaceholderFolder(), speaker);
  std::vector<LanguageProject> built;
  std::vector<HeaderLanguage> header_languages;
  // `header_languages` keeps pointers to projects inside `built`. Reserving one place per code
  // stops push_back from moving the elements and leaving those pointers dangling.
  built.reserve(codes.size());
  const std::string name = project_path.stem().string();
  for (const std::string& code : codes) {
    LanguageProject language = code.empty() ? LanguageProject{project, {}, {}}
                                            : ProjectForLanguage(project, code, placeholders);
    if (!language.error.empty())
      return fail(kBuildProjectError,
                  project_path.string() + ": language " + code + ":\n" + language.error);
    // Only the output path differs from the user's options; without languages it stays as given on
    // the command line.
    HeadlessOptions one = options;
    if (!code.empty())
      one.out_path = LanguageDatPath(out_folder.string(), name, code);
    // The target points at `settings` and at the local `language`, so the build must finish before
    // `language` is moved into `built`.
    const BuildTarget target{&settings, restored.selection, &language.project};
    // A failed build returns at once: later languages are not built and the header is not written,
    // while files from earlier languages are left in place.
    if (const int result = RunTargetBuild(one, program_folder, target, out, err);
        result != kBuildSucceeded)
      return result;
    const std::string setup_log = SetupLogPath(one.out_path);
    if (!language.placeholders.empty()) {
      out << (code.empty() ? "" : code + ": ") << language.placeholders.size()
          << " placeholders left: " << JoinedNames(language.placeholders) << "\n";
      // The names are added to the log after RunTargetBuild has succeeded, and a failure to add
      // them fails the whole run.
      if (const std::string error = AppendPlaceholdersToSetupLog(setup_log, language.placeholders);
          !error.empty())
        return fail(kBuildCompileFailed, error);
    }
    const ProjectSelection& selection = restored.selection;
    // The summary reads `language`, so it has to come before the move.
    out << SummaryLine(SummarizeLanguage(code, language, selection.device, selection.trigger_mode,
                                         selection.voice_output, settings))
        << "\n";
    built.push_back(std::move(language));
    // The pointer is taken from the element in `built`, since the local `language` ends with this
    // pass. The DAT file is recorded by its name without the folder.
    header_languages.push_back({code, &built.back().project,
                                fs::path(one.out_path).filename().string(),
                                ChecksumOfSetupLog(setup_log)});
  }
  if (header.empty())
    return kBuildSucceeded;
  const std::string text = FirmwareHeaderText(header.stem().string(), restored.selection.device,
                                              restored.selection.trigger_mode, header_languages);
  if (const std::string error = toolio::WriteWholeFile(header.string(), text); !error.empty())
    return fail(kBuildCompileFailed, error);
  out << "wrote " << header.string() << "\n";
  return kBuildSucceeded;
}

int RunImportPrompts(const HeadlessOptions& options, const std::string& program_folder,
                     std::ostream& out, std::ostream& err) {
  const auto fail = [&err](int code, const std::string& message) {
    err << message << "\n";
    return code;
  };
  const WorkbenchSettings settings = WorkbenchSettings::Load(program_folder);
  const fs::path list_path = Absolute(options.prompt_list);
  const fs::path out_path = Absolute(options.out_path);
  // A path ending in a slash has no file name and is refused. SameFile keeps the project from
  // replacing the prompt list it is made from.
  if (out_path.filename().empty() || SameFile(out_path, list_path))
    return fail(kBuildUsageError,
                "--out must name the project file to write, not " + options.out_path);
  const PromptListResult list = ReadPromptList(list_path.string());
  if (!list.list)
    return fail(kBuildProjectError, list.error);

  VoiceProject project;
  ProjectSelection selection;
  std::error_code error;
  if (fs::exists(out_path, error)) {
    Loaded loaded = LoadProject(out_path, settings);
    if (!loaded.restored)
      return fail(kBuildProjectError, loaded.error);
    // For an existing project --device can only confirm the device it has; it does not convert the
    // project.
    if (!options.device.empty() && options.device != loaded.restored->selection.device)
      return fail(kBuildUsageError, "--device " + options.device + ": " + out_path.string() +
                                        " is a project for the " +
                                        loaded.restored->selection.device);
    // Only the `project` member is moved from, so `selection` can still be read afterwards.
    project = std::move(loaded.restored->project);
    selection = loaded.restored->selection;
  } else {
    const std::vector<DeviceEntry> entries = settings.devices.Entries();
    // `entry` may point into the local `entries`, which therefore has to live until the last use
    // of `entry`. It is null for an unknown name and for an empty catalogue.
    const DeviceEntry* entry = options.device.empty() ? (entries.empty() ? nullptr : &entries[0])
                                                      : settings.devices.EntryOf(options.device);
    if (entry == nullptr)
      return fail(kBuildUsageError, "--device: no device \"" + options.device + "\" in this kit");
    const std::vector<std::string> modes = TriggerModesOf(*entry, settings.setup);
    const std::vector<std::string> outputs = VoiceOutputsOf(*entry);
    // front() on an empty vector is undefined, so both lists are checked before the first of each
    // is taken.
    if (modes.empty() || outputs.empty())
      return fail(kBuildProjectError, "the device " + entry->symbol +
                                          " offers no trigger mode or voice output in this kit");
    selection = {entry->symbol, modes.front(), outputs.front()};
    // The number of groups comes from the device's description for the chosen trigger mode, so the
    // mode has to be settled first.
    project.SetGroupCount(ReadDeviceDescription(program_folder, entry->section,
                                                PackNumber(settings.setup, modes.front()))
                              .group_count);
  }
  ImportReport report;
  // The import changes `project` in memory only; a problem here returns before the file is
  // touched.
  if (const std::string problem = ImportPromptList(project, *list.list, report); !problem.empty())
    return fail(kBuildProjectError, problem);
  const ProjectDocument document =
      DocumentOfProject(project, selection, out_path.parent_path().string());
  if (const std::string problem = WriteProjectFile(out_path.string(), document); !problem.empty())
    return fail(kBuildCompileFailed, problem);
  // Counts pairs of prompt and language, each adding 1 or 0: 3 prompts in 2 languages with one
  // pair of another status give 5. Items that are not prompts are skipped before StatusOf is
  // called.
  size_t placeholders = 0;
  for (const VoiceItem& item : project.Items())
    for (const ProjectLanguage& language : project.Languages())
      placeholders +=
          item.IsPrompt() && StatusOf(item, language.code) == PromptStatus::kPlaceholder;
  out << "imported " << list.list->rows.size() << " prompts (" << report.added << " new, "
      << report.updated << " updated) in " << LanguageCodesText(project) << " into "
      << out_path.string() << " for the " << selection.device << "; " << placeholders
      << " placeholders to speak\n";
  return kBuildSucceeded;
}

}  // namespace workbench
