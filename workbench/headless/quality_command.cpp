/*
 * Prints the table of qualities for a project's voices as CSV. The command line is parsed into
 * options, the project is read and, if another device is named, restored again for that device;
 * the candidates are then measured through the Q cache and printed. Rows go to `out` and reasons
 * to `err`, so a script can read the table by itself.
 */
#include "headless/quality_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "fit/voice_fit.h"
#include "headless/fit_command.h"
#include "headless/fit_project.h"
#include "headless/option_values.h"

namespace workbench {
namespace {

// snprintf cuts the text at the buffer's size instead of writing past it; 4.256 becomes "4.26".
std::string TwoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

bool IsQualityCommand(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--quality") != arguments.end();
}

bool ParseQualityArguments(const std::vector<std::string>& arguments, QualityOptions& options,
                           std::string& error) {
  // ReadOptionValues takes a target that is already filled as an option given twice, so `options`
  // must arrive with both fields empty.
  if (!ReadOptionValues(
          arguments, {{"--quality", &options.project_path}, {"--device", &options.device}}, error))
    return false;
  // Reached when --quality is absent altogether; a --quality without a value was refused above.
  if (options.project_path.empty()) {
    error = "--quality PROJECT is missing";
    return false;
  }
  return true;
}

std::string QualityUsageText() {
  return "Usage: Velmora_Sound_Compiler --quality PROJECT [--device NAME]\n"
         "\n"
         "Prints, as CSV, the Q of every rate and type the fit considers for each voice item:\n"
         "id,rate,type,bytes,q. Q is how a listener would rate the voice as the chip plays it,\n"
         "1.0 (bad) to 5.0 (excellent).\n"
         "\n"
         "  --device NAME  the bytes on that device instead of the project's\n"
         "\n"
         "Exit codes: 0 printed; 1 bad command line; 2 the project cannot be used.\n";
}

int RunQuality(const QualityOptions& options, const std::string& program_folder, std::ostream& out,
               std::ostream& err) {
  const WorkbenchSettings settings = WorkbenchSettings::Load(program_folder);
  // Checked before the project is read, so an unknown device is a usage error whatever state the
  // project is in.
  if (!options.device.empty() && settings.devices.EntryOf(options.device) == nullptr) {
    err << "--device: no device \"" << options.device << "\" in this kit\n";
    return kFitUsageError;
  }
  std::error_code ignored;
  const std::string path =
      std::filesystem::absolute(options.project_path, ignored).lexically_normal().string();
  std::string error;
  std::optional<FitProjectFile> file = ReadFitProject(path, settings, error);
  if (!file) {
    err << error << "\n";
    return kFitProjectError;
  }
  // Only `own` is moved out; `document` and `folder` are still needed to restore the project for
  // another device.
  std::optional<DeviceProject> target = std::move(file->own);
  if (!options.device.empty()) {
    // A device that does not take the project counts as a usage error, because the option is
    // refused and not the project.
    target = RestoreFor(file->document, options.device, settings, file->folder, error);
    if (!target) {
      err << "--device " << options.device << ": " << error << "\n";
      return kFitUsageError;
    }
  }
  const VoiceProject& project = target->restored.project;
  const QualityCache cache(options.cache_folder);
  std::vector<VoiceCandidates> voices;
  // Measuring ends before the header line is printed, so a failure here leaves `out` empty.
  if (!MeasureFitCandidates(project, {}, &cache, voices, error)) {
    err << path << ": " << error << "\n";
    return kFitProjectError;
  }
  out << "id,rate,type,bytes,q\n";
  for (const VoiceCandidates& voice : voices) {
    const std::string id = ItemIdText(project.Item(voice.item_index).id);
    // The voice is named on `err`, yet its rows are still printed with an empty last field, which
    // keeps five columns in each row.
    if (!voice.unmeasured.empty())
      err << id << " cannot be measured: " << voice.unmeasured << "\n";
    for (const FitCandidate& candidate : voice.candidates) {
      out << id << ',' << candidate.rate_hz << ',' << project.TypeText(candidate.kind) << ','
          << candidate.bytes << ',' << (voice.unmeasured.empty() ? TwoDecimals(candidate.q) : "")
          << '\n';
    }
  }
  return kFitSucceeded;
}

int RunQualityCommand(const std::vector<std::string>& arguments, const std::string& program_folder,
                      std::ostream& out, std::ostream& err) {
  QualityOptions options;
  std::string error;
  if (!ParseQualityArguments(arguments, options, error)) {
    err << error << "\n\n" << QualityUsageText();
    return kFitUsageError;
  }
  // The default cache is chosen here and not in RunQuality, so a direct caller can pass a folder
  // of its own or none.
  options.cache_folder = DefaultQualityCacheFolder();
  return RunQuality(options, program_folder, out, err);
}

}  // namespace workbench
