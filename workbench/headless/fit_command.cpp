/*
 * Carries out the fit from the command line: reads the options and the project, measures its
 * voices once, solves for one device or searches the kit by size, then writes the fitted project
 * and prints what was chosen. One FitRun holds the state of a run, and its measured voices serve
 * every solve. The paths must be checked before anything is read, the voices measured before any
 * solve, and a solution present before the report. A failure within the run prints its message to
 * `err` and becomes the exit code; the fitted project is written in the report step alone.
 */
#include "headless/fit_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "core/workbench_settings.h"
#include "fit/fit_plan.h"
#include "fit/voice_fit.h"
#include "fit/voice_quality.h"
#include "headless/fit_project.h"
#include "headless/option_values.h"
#include "project_file/project_file.h"
#include "prompts/language_variants.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

// Keeps references to the options, the program folder and both streams, so they must outlive the
// object. Meant for a single call of Run.
class FitRun {
 public:
  FitRun(const FitOptions& options, const std::string& program_folder, std::ostream& out,
         std::ostream& err)
      : options_(options), program_folder_(program_folder), out_(out), err_(err) {}

  int Run();

 private:
  // Returns the code it was given, so a caller can print and leave in one statement.
  int Fail(int code, const std::string& message) {
    err_ << message << "\n";
    return code;
  }
  int CheckPaths();
  int Report(const DeviceProject& device, const DeviceFit& fit);
  // --min-q without --device: the smallest device whose fit reaches min_q.
  int SearchSmallestDevice(const ProjectDocument& document, const WorkbenchSettings& settings,
                           const std::string& project_folder, double min_q);

  const FitOptions& options_;
  const std::string& program_folder_;
  std::ostream& out_;
  std::ostream& err_;
  // Both paths are absolute and normalised once CheckPaths has succeeded.
  fs::path project_path_;
  fs::path out_path_;
  // In the order the solver sees them: entry v belongs to `chosen[v]` of a solution. It must not
  // be reordered between solving and reporting.
  std::vector<VoiceCandidates> voices_;
  // Points to the placeholder voices that are local to Run, so it is valid only while Run is
  // active.
  FitLanguage language_;
};

// The fit of one language given back to the whole project: a prompt takes the fitted type and
// conversion (which its recordings and placeholders in every language share); any other item is
// taken as fitted.
VoiceProject WithFittedLanguage(VoiceProject languages, const VoiceProject& fitted) {
  // Items are paired by position, so both projects must hold the same items in the same order.
  for (size_t i = 0; i < languages.Items().size(); ++i) {
    VoiceItem& item = languages.MutableItem(i);
    const VoiceItem& chosen = fitted.Item(i);
    if (!item.IsPrompt()) {
      item = chosen;
      continue;
    }
    // Only the shared choices are copied. Taking the whole item would overwrite the prompt's other
    // data with that of the one fitted language. A chosen item without a conversion leaves the
    // prompt's own in place.
    item.kind = chosen.kind;
    if (chosen.conversion)
      item.conversion = chosen.conversion;
  }
  return languages;
}

// Refuses an output path that would overwrite the project, before any slow work starts.
int FitRun::CheckPaths() {
  std::error_code error;
  project_path_ = fs::absolute(options_.project_path, error).lexically_normal();
  out_path_ = fs::absolute(options_.out_path, error).lexically_normal();
  // A path that ends in a separator, such as "fitted/", has an empty filename and is refused here.
  if (error || out_path_.filename().empty())
    return Fail(kFitUsageError, "--out names no file: " + options_.out_path);
  if (fs::is_directory(out_path_, error))
    return Fail(kFitUsageError, "--out names a folder: " + out_path_.string());
  // Equal text catches different spellings such as "a/../p.vvp" and "p.vvp"; fs::equivalent also
  // catches links to the same file. An output that does not exist yet makes it report an error,
  // which is put in `not_same` and ignored, as such a file cannot be the project.
  std::error_code not_same;
  if (out_path_ == project_path_ || fs::equivalent(out_path_, project_path_, not_same))
    return Fail(kFitUsageError, "--out is the project file itself: " + out_path_.string() +
                                    " (the fitted project goes to a file of its own)");
  return kFitSucceeded;
}

int FitRun::Run() {
  if (const int code = CheckPaths(); code != kFitSucceeded)
    return code;
  const WorkbenchSettings settings = WorkbenchSettings::Load(program_folder_);
  // Checked before the project is read, so a mistyped device name does not cost a full measure.
  if (!options_.device.empty() && settings.devices.EntryOf(options_.device) == nullptr)
    return Fail(kFitUsageError, "--device: no device \"" + options_.device + "\" in this kit");
  std::string error;
  if (options_.language.empty()) {
    // Parsed here just to see whether the project holds languages. A file that does not parse is
    // not reported at this point but goes on to ReadFitProject.
    const ParsedProject parsed = ReadProjectFile(project_path_.string());
    if (parsed.document && !parsed.document->languages.empty())
      return Fail(kFitUsageError,
                  project_path_.string() + " holds languages: name one with --language LANG");
  }
  // Both objects must live until Run returns: `language_` keeps a pointer to the placeholders, and
  // each later RestoreFor is given it.
  EspeakSynthesizer speaker;
  PlaceholderVoices placeholders(DefaultPlaceholderFolder(), speaker);
  language_ = {options_.language, &placeholders};
  const std::optional<FitProjectFile> file =
      ReadFitProject(project_path_.string(), settings, error, language_);
  if (!file)
    return Fail(kFitProjectError, error);
  const ProjectDocument& document = file->document;
  const std::string& project_folder = file->folder;
  const std::optional<DeviceProject> own = file->own;
  // A voice's source is only ever read.
  for (const VoiceItem& item : own->restored.project.Items()) {
    std::error_code not_same;
    // Compared by spelling and by file identity, like the project path above. Mutes are skipped.
    if (!item.IsMute() && (out_path_ == fs::path(item.path).lexically_normal() ||
                           fs::equivalent(out_path_, item.path, not_same)))
      return Fail(kFitUsageError, "--out is a voice file of the project: " + item.path);
  }

  // The measures depend on the items alone, not on the device: measured once for all devices.
  const QualityCache cache(options_.cache_folder);
  // The empty set means that no voice is locked, so every voice that can be measured is open to
  // change.
  if (!MeasureFitCandidates(own->restored.project, {}, &cache, voices_, error))
    return Fail(kFitProjectError, project_path_.string() + ": " + error);
  // A voice that cannot be measured keeps its setting; the others are fitted.
  for (const VoiceCandidates& voice : voices_) {
    if (!voice.unmeasured.empty())
      err_ << ItemIdText(own->restored.project.Item(voice.item_index).id)
           << " is left as it is: " << voice.unmeasured << "\n";
  }

  // A floor without a device starts the search. With both, the named device is solved once and the
  // floor checked afterwards; with neither, the project's own device is used.
  if (options_.min_q && options_.device.empty())
    return SearchSmallestDevice(document, settings, project_folder, *options_.min_q);

  const std::string device = options_.device.empty() ? document.device : options_.device;
  std::string reason;
  // The project is restored anew for the target device, while `voices_` was measured on the
  // project's own one. The item indexes in `voices_` are used on both, so the items must keep
  // their order.
  const std::optional<DeviceProject> candidate =
      RestoreFor(document, device, settings, project_folder, reason, language_);
  if (!candidate)
    return Fail(kFitUsageError, "--device " + device + ": " + reason);
  const DeviceFit fit =
      SolveForDevice(candidate->restored.project, voices_, candidate->offset_text, candidate->size);
  // Must be tested before the missing solution: both cases leave `solution` empty, and a lack of
  // memory would otherwise be told as a device that is too small.
  if (fit.out_of_memory)
    return Fail(kFitProjectError,
                project_path_.string() + ": " + FitOutOfMemoryText(voices_.size()));
  // The shortfall is the cheapest total less the budget for voices: 64500 bytes against a budget
  // of 60000 is told as 4500 bytes more.
  if (!fit.solution)
    return Fail(kFitNothingFits, "nothing fits " + device + ": the cheapest choices take " +
                                     std::to_string(fit.cheapest_bytes - fit.budget) +
                                     " bytes more than the device holds");
  // Compares the full values, not their one-decimal text: 3.46 misses a floor of 3.5.
  if (options_.min_q && fit.solution->min_q < *options_.min_q)
    return Fail(kFitNothingFits, "the fit on " + device + " reaches a smallest Q of " +
                                     QualityText(fit.solution->min_q) + ", short of --min-q " +
                                     QualityText(*options_.min_q));
  return Report(*candidate, fit);
}

int FitRun::SearchSmallestDevice(const ProjectDocument& document, const WorkbenchSettings& settings,
                                 const std::string& project_folder, double min_q) {
  const std::vector<DeviceEntry> devices = DevicesBySize(settings.devices);
  // One slot for each device, filled as the search tries it, so the project restored for the
  // device found is still there for the report.
  std::vector<std::optional<DeviceProject>> candidates(devices.size());
  std::optional<DeviceFit> found_fit;
  std::string refused;
  // Tries device i and tells the search how it went. It works by side effects too: it fills
  // `candidates`, `refused` and `found_fit`, which are read after the search ends.
  const ChipSearch search = SearchSmallestChip(devices, min_q, [&](std::size_t i) {
    ChipFitOutcome outcome;
    std::string reason;
    candidates[i] =
        RestoreFor(document, devices[i].symbol, settings, project_folder, reason, language_);
    if (!candidates[i]) {
      // A device that does not offer the project's mode or output is no candidate.
      refused += "\n  " + devices[i].symbol + ": " + reason;
      return outcome;
    }
    DeviceFit fit = SolveForDevice(candidates[i]->restored.project, voices_,
                                   candidates[i]->offset_text, candidates[i]->size);
    // Ends the whole search: without a solved fit for this device, a larger one could not be
    // called the smallest.
    if (fit.out_of_memory) {
      outcome.kind = ChipFitOutcome::Kind::kStop;
      return outcome;
    }
    if (!fit.solution) {
      outcome.kind = ChipFitOutcome::Kind::kNothingFits;
      // Kept for the message in case the voices fit no device at all.
      outcome.missing_bytes = fit.cheapest_bytes - fit.budget;
      return outcome;
    }
    outcome.kind = ChipFitOutcome::Kind::kFits;
    outcome.min_q = fit.solution->min_q;
    // `min_q` has to be read before the fit is moved away. The fit kept is the last one that
    // reached the floor, so it matches `search.found` because the search ends at that device.
    if (outcome.min_q >= min_q)
      found_fit = std::move(fit);
    return outcome;
  });
  // The outcomes are told in order of weight: a stopped search first, then a device found, then
  // the best one that fits but misses the floor, then the smallest shortfall.
  if (search.stopped)
    return Fail(kFitProjectError,
                project_path_.string() + ": " + FitOutOfMemoryText(voices_.size()));
  if (search.found)
    return Report(*candidates[*search.found], *found_fit);
  if (search.best_short)
    return Fail(kFitNothingFits, "no device reaches a smallest Q of " + QualityText(min_q) +
                                     ": the best, " + devices[*search.best_short].symbol +
                                     ", reaches " + QualityText(search.best_short_q));
  if (search.fewest_missing)
    return Fail(kFitNothingFits, "nothing fits any device: the cheapest choices take at least " +
                                     std::to_string(*search.fewest_missing) +
                                     " bytes more than the largest device holds");
  // What remains is that no device gave a fit or a shortfall, so the reasons gathered in `refused`
  // are listed, one on each line.
  return Fail(kFitProjectError, "no device of this kit offers the project's choices:" + refused);
}

// Needs `fit.solution` to be set, which both callers make sure of. `device` must be the one the
// fit was solved for, as its project, selection and size are used here.
int FitRun::Report(const DeviceProject& device, const DeviceFit& fit) {
  const VoiceProject& project = device.restored.project;
  const VoiceProject fitted = ApplyFit(project, voices_, *fit.solution);
  ProjectSelection selection = device.restored.selection;
  // For a project of languages, the fitted language is first merged back, so the file written
  // holds all of them. The folder passed is the output's, which may differ from the project's.
  const ProjectDocument document =
      DocumentOfProject(device.languages ? WithFittedLanguage(*device.languages, fitted) : fitted,
                        selection, out_path_.parent_path().string());
  // Written before anything is printed, so a failed write leaves no report on `out`.
  if (const std::string error = WriteProjectFile(out_path_.string(), document); !error.empty())
    return Fail(kFitWriteFailed, "cannot write the fitted project: " + error);

  // Uses the same measured voices as the fit, so the figures before and after can be compared.
  const FitSolution before = CurrentSetting(voices_);
  for (std::size_t v = 0; v < voices_.size(); ++v) {
    const VoiceCandidates& voice = voices_[v];
    // Two different indexes are in play: v counts voices, `item_index` counts items with mutes
    // included. For a voice, a mute and a voice, v runs 0, 1 while `item_index` is 0, 2.
    const FitCandidate& chosen = voice.candidates[fit.solution->chosen[v]];
    const VoiceItem& item = fitted.Item(voice.item_index);
    out_ << ItemIdText(item.id) << "  " << chosen.rate_hz << " Hz  " << fitted.TypeText(chosen.kind)
         << "  " << chosen.bytes << " bytes  ";
    // The order matters for a voice that is both unmeasured and in no group: it is told as not
    // measured. Neither case prints a Q, since neither counts in the smallest or mean Q.
    if (!voice.unmeasured.empty())
      out_ << "not measured, left as it is\n";
    else if (!voice.played)
      out_ << "in no group, its cheapest choice\n";
    else
      out_ << "Q " << QualityText(chosen.q) << "\n";
  }
  // `usage` is the gauge's full count, with header and tables, and is set against the device's
  // size; `solution->bytes` is the voices' share of it.
  out_ << "total on " << selection.device << ": " << fit.usage << " of " << device.size
       << " bytes, " << fit.solution->bytes << " bytes of voices; smallest Q "
       << QualityText(fit.solution->min_q);
  // When no voice counts there is none to name, and the brackets are left out.
  if (const std::optional<std::size_t> limiting = LimitingVoice(voices_, *fit.solution))
    out_ << " (" << ItemIdText(fitted.Item(voices_[*limiting].item_index).id) << ")";
  out_ << ", mean Q " << QualityText(fit.solution->mean_q) << " (before: smallest "
       << QualityText(before.min_q) << ", mean " << QualityText(before.mean_q) << ")\n";
  out_ << "wrote " << out_path_.string() << "\n";
  return kFitSucceeded;
}

}  // namespace

bool IsFitCommand(const std::vector<std::string>& arguments) {
  // Matches a whole argument at any position, so "--fit=x" does not select this command.
  return std::find(arguments.begin(), arguments.end(), "--fit") != arguments.end();
}

// On failure `options` may already be partly filled, so it is usable only after true. The cache
// folder is not set here.
bool ParseFitArguments(const std::vector<std::string>& arguments, FitOptions& options,
                       std::string& error) {
  // Read as text first, so that a floor not given stays apart from a number: empty leaves
  // `options.min_q` unset, which is how Run knows that no floor was asked for.
  std::string min_q;
  if (!ReadOptionValues(arguments,
                        {{"--fit", &options.project_path},
                         {"--out", &options.out_path},
                         {"--device", &options.device},
                         {"--min-q", &min_q},
                         {"--language", &options.language}},
                        error))
    return false;
  if (options.project_path.empty()) {
    error = "--fit PROJECT is missing";
    return false;
  }
  if (options.out_path.empty()) {
    error = "--out FITTED.vvp is missing";
    return false;
  }
  if (!min_q.empty()) {
    double value = 0.0;
    if (!ParseQualityFloor(min_q, value, error)) {
      error = "--min-q: " + error;
      return false;
    }
    options.min_q = value;
  }
  return true;
}

// The exit codes are written out as digits, so a change to the kFit constants has to be made here
// as well.
std::string FitUsageText() {
  return "Usage: Velmora_Sound_Compiler --fit PROJECT --out FITTED.vvp [--device NAME] "
         "[--min-q Q]\n"
         "                              [--language LANG]\n"
         "\n"
         "Chooses each voice's rate and type (8-bit PCM or the project's compression) for the\n"
         "best sound that fits the device, and writes the fitted project to FITTED.vvp.\n"
         "\n"
         "  --device NAME  fit to that device instead of the project's\n"
         "  --min-q Q      the smallest Q to reach (1.0 bad to 5.0 excellent, as a listener\n"
         "                 would rate each voice); without --device, the smallest device whose\n"
         "                 fit reaches it\n"
         "  --language LANG  for a project of languages: fit the voices of LANG (recordings and\n"
         "                 placeholders); the type and rate chosen for a prompt apply to it in\n"
         "                 every language\n"
         "\n"
         "Exit codes: 0 fitted; 1 bad command line; 2 the project cannot be used; 3 the fitted\n"
         "project cannot be written; 4 nothing fits.\n";
}

// Takes options that are already complete, the cache folder included, and does no parsing of its
// own. The FitRun lasts until Run returns, within the life of the arguments it refers to.
int RunFit(const FitOptions& options, const std::string& program_folder, std::ostream& out,
           std::ostream& err) {
  return FitRun(options, program_folder, out, err).Run();
}

int RunFitCommand(const std::vector<std::string>& arguments, const std::string& program_folder,
                  std::ostream& out, std::ostream& err) {
  FitOptions options;
  std::string error;
  // A bad command line is answered with the reason and the full usage text; errors found later,
  // within the run, print their message alone.
  if (!ParseFitArguments(arguments, options, error)) {
    err << error << "\n\n" << FitUsageText();
    return kFitUsageError;
  }
  // No command-line option sets the folder, so the default is filled in here; a direct caller of
  // RunFit chooses its own.
  options.cache_folder = DefaultQualityCacheFolder();
  return RunFit(options, program_folder, out, err);
}

}  // namespace workbench
