/*
 * Measures one language's project for the report after a build and formats the result as one line.
 * SummarizeLanguage collects the memory usage on the chosen device, the lowest Q and the
 * placeholder count, then asks SmallestDeviceFor, which tries the catalogue from the smallest size
 * upwards and stops at the first device that fits.
 */
#include "prompts/language_summary.h"

#include <algorithm>

#include "fit/voice_quality.h"

namespace workbench {

std::string SmallestDeviceFor(const VoiceProject& project, const std::string& trigger_mode,
                              const std::string& voice_output, const WorkbenchSettings& settings) {
  std::vector<DeviceEntry> entries = settings.devices.Entries();
  // Stable, so devices of equal size keep their catalogue order and the earlier one wins.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DeviceEntry& a, const DeviceEntry& b) { return a.size < b.size; });
  const std::string pack = PackNumber(settings.setup, trigger_mode);
  for (const DeviceEntry& entry : entries) {
    const std::vector<std::string> modes = TriggerModesOf(entry, settings.setup);
    const std::vector<std::string> outputs = VoiceOutputsOf(entry);
    if (std::find(modes.begin(), modes.end(), trigger_mode) == modes.end() ||
        std::find(outputs.begin(), outputs.end(), voice_output) == outputs.end())
      continue;
    const int groups =
        ReadDeviceDescription(settings.program_folder, entry.section, pack).group_count;
    // Checked before the group count is set below, so that a group in use is not cut off just to
    // make the project fit.
    if (project.HighestUsedGroup() > groups)
      continue;
    // A copy takes the candidate's group count; the caller's project and the next candidate are
    // not affected.
    VoiceProject on_device = project;
    on_device.SetGroupCount(groups);
    const int64_t usage = MemoryUsage(on_device, settings.OffsetText(entry.section, pack));
    if (EvaluateMemory(usage, entry.size).compile_enabled)
      return entry.symbol;
  }
  return {};
}

LanguageSummary SummarizeLanguage(const std::string& code, const LanguageProject& language,
                                  const std::string& device, const std::string& trigger_mode,
                                  const std::string& voice_output,
                                  const WorkbenchSettings& settings) {
  LanguageSummary summary;
  summary.language = code;
  summary.device = device;
  const VoiceProject& project = language.project;
  // A device that is not in the catalogue leaves the bytes at 0.
  if (const DeviceEntry* entry = settings.devices.EntryOf(device))
    summary.bytes = MemoryUsage(
        project, settings.OffsetText(entry->section, PackNumber(settings.setup, trigger_mode)));
  for (const VoiceItem& item : project.Items()) {
    double q = 0.0;
    std::string error;
    // Mutes and voices whose Q cannot be measured are left out, and the reason is dropped: they do
    // not fail the summary.
    if (item.IsMute() || !ItemQuality(project, item, q, error))
      continue;
    // The first measured voice sets the start value: 5.2, 4.1, 4.8 leave 5.2, then 4.1, then 4.1.
    summary.smallest_q = std::min(summary.smallest_q.value_or(q), q);
  }
  summary.placeholders = language.placeholders.size();
  summary.smallest_device = SmallestDeviceFor(project, trigger_mode, voice_output, settings);
  return summary;
}

std::string SummaryLine(const LanguageSummary& summary) {
  const std::string q = summary.smallest_q ? QualityText(*summary.smallest_q) : "none";
  return "summary " + (summary.language.empty() ? std::string("-") : summary.language) +
         ": device " + summary.device + ", " + std::to_string(summary.bytes) +
         " bytes, smallest Q " + q + ", " + std::to_string(summary.placeholders) +
         " placeholders left, smallest chip " +
         (summary.smallest_device.empty() ? std::string("none") : summary.smallest_device);
}

}  // namespace workbench
