/*
 * Works out, for one snapshot of a project, which voice settings fit on a given chip and which
 * chip is the smallest to reach a wanted Q. Measure fills voices_ and has to come first. Propose
 * solves on a copy of voices_ in which locked voices are cut to one choice, then turns the
 * solver's answer into rows for display. FindSmallestChip runs Propose over the catalogue's
 * devices in order of size, and Applied makes a new project state from a proposal. The indices in
 * a solution refer to voices_, so a proposal belongs to the plan that made it.
 */
#include "fit/fit_plan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fit/voice_quality.h"

namespace workbench {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

// The checks run from the device's existence to its groups. The first one that fails writes
// `reason`; on success `reason` is left untouched.
std::optional<FitTarget> FitTargetFor(const WorkbenchSettings& settings,
                                      const ProjectSnapshot& values, const std::string& device,
                                      std::string& reason) {
  const DeviceEntry* entry = settings.devices.EntryOf(device);
  if (entry == nullptr) {
    reason = "no device \"" + device + "\" in this kit";
    return std::nullopt;
  }
  if (!Contains(TriggerModesOf(*entry, settings.setup), values.trigger_mode)) {
    reason = device + " offers no trigger mode \"" + values.trigger_mode + "\"";
    return std::nullopt;
  }
  if (!Contains(VoiceOutputsOf(*entry), values.voice_output)) {
    reason = device + " offers no voice output \"" + values.voice_output + "\"";
    return std::nullopt;
  }
  FitTarget target;
  target.device = device;
  const std::string pack = PackNumber(settings.setup, values.trigger_mode);
  // The project's own device keeps the groups it has.
  target.group_count =
      device == values.device
          ? values.project.GroupCount()
          : ReadDeviceDescription(settings.program_folder, entry->section, pack).group_count;
  const int highest = values.project.HighestUsedGroup();
  // The highest group in use counts, not how many are used: a project that plays group 6 alone is
  // still refused by a chip with 4 groups.
  if (highest > target.group_count) {
    reason = device + " has " + std::to_string(target.group_count) +
             " voice groups; the project uses group " + std::to_string(highest);
    return std::nullopt;
  }
  target.offset_text = settings.OffsetText(entry->section, pack);
  target.size = entry->size;
  return target;
}

bool ParseQualityFloor(const std::string& text, double& floor, std::string& error) {
  const std::string range =
      "a number from " + QualityText(kLowestQuality) + " to " + QualityText(kHighestQuality);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    error = "Type the smallest Q to reach, " + range + ".";
    return false;
  }
  // For "  4.5 " `first` is 2 and the last character that is not blank is at 4, so the length is 4
  // + 1 - 2 = 3 and "4.5" remains.
  const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  char* end = nullptr;
  errno = 0;
  const double value = trimmed.size() > 32 ? NAN : std::strtod(trimmed.c_str(), &end);
  // strtod stops at the first character it cannot use, so an `end` short of the text's end rejects
  // "4.5x". It does accept "nan" and "inf", which isfinite turns away. errno is cleared beforehand
  // because strtod sets it on overflow but does not reset it. Text longer than 32 characters is
  // not parsed and arrives here as NAN.
  if (errno != 0 || end != trimmed.c_str() + trimmed.size() || !std::isfinite(value)) {
    error = "\"" + trimmed.substr(0, 32) + "\" is not " + range + ".";
    return false;
  }
  if (value < kLowestQuality || value > kHighestQuality) {
    error = trimmed + " is out of range: Q is " + range + ".";
    return false;
  }
  floor = value;
  return true;
}

FitPlan::FitPlan(const WorkbenchSettings& settings, ProjectSnapshot values)
    : settings_(settings), values_(std::move(values)) {}

bool FitPlan::Measure(const QualityCache* cache, std::string& error, const FitProgress* progress,
                      FitMeasureStats* stats) {
  // measured_ takes the result of the latest run, so a failed or stopped one leaves it false.
  measured_ = MeasureFitCandidates(values_.project, {}, cache, voices_, error, stats, progress);
  return measured_;
}

void FitPlan::SetLocked(ItemId id, bool locked) {
  if (locked)
    locked_.insert(id);
  else
    locked_.erase(id);
}

std::vector<VoiceCandidates> FitPlan::SolverCandidates() const {
  // Cutting down a copy leaves every choice in voices_, so unlocking a voice needs no new
  // measuring.
  std::vector<VoiceCandidates> voices = voices_;
  for (VoiceCandidates& voice : voices) {
    if (!IsLocked(values_.project.Item(voice.item_index).id))
      continue;
    voice.locked = true;
    voice.candidates = {voice.candidates.at(voice.current)};
    // The list now holds one entry and the old index would point past it: a voice with `current` 4
    // among 6 candidates becomes one candidate with `current` 0. Propose undoes this shift in the
    // solution.
    voice.current = 0;
  }
  return voices;
}

std::optional<FitProposal> FitPlan::Propose(const std::string& device, std::string& reason) const {
  const std::string& name = device.empty() ? values_.device : device;
  std::optional<FitTarget> target = FitTargetFor(settings_, values_, name, reason);
  if (!target)
    return std::nullopt;
  FitProposal proposal;
  proposal.target = std::move(*target);
  proposal.other_device = name != values_.device;
  // The target's group count goes into a copy, because the usage now and the rows below still
  // describe the project as it stands.
  VoiceProject on_target = values_.project;
  if (proposal.other_device)
    on_target.SetGroupCount(proposal.target.group_count);

  const std::string section = settings_.devices.DeviceSectionOf(values_.device);
  // Both "now" figures come from the project's own device, whatever the target, so a proposal for
  // another chip can be compared with the present state.
  proposal.usage_now =
      MemoryUsage(values_.project,
                  settings_.OffsetText(section, PackNumber(settings_.setup, values_.trigger_mode)));
  proposal.size_now = settings_.devices.DeviceSizeOf(section);
  proposal.now = CurrentSetting(voices_);

  const DeviceFit fit = SolveForDevice(on_target, SolverCandidates(), proposal.target.offset_text,
                                       proposal.target.size);
  if (fit.out_of_memory) {
    reason = FitOutOfMemoryText(voices_.size());
    return std::nullopt;
  }
  if (fit.solution) {
    FitSolution solution = *fit.solution;
    // The solver saw a locked voice's one choice: it is the voice's present one.
    for (std::size_t v = 0; v < voices_.size(); ++v) {
      // A voice locked at choice 4 comes back from the solver as 0. Left so, the rows, the
      // limiting voice and Applied would take candidate 0 of the full list instead of its present
      // setting.
      if (IsLocked(values_.project.Item(voices_[v].item_index).id))
        solution.chosen[v] = voices_[v].current;
    }
    proposal.solution = std::move(solution);
    proposal.usage = fit.usage;
  } else {
    // With a budget of 4200 bytes and cheapest choices of 5000, 800 bytes are missing. The usage
    // below then counts those cheapest choices, although the rows keep showing the present ones.
    proposal.missing_bytes = fit.cheapest_bytes - fit.budget;
    proposal.usage = FixedUsage(on_target, proposal.target.offset_text) + fit.cheapest_bytes;
  }
  for (std::size_t v = 0; v < voices_.size(); ++v) {
    const VoiceCandidates& voice = voices_[v];
    const VoiceItem& item = values_.project.Item(voice.item_index);
    FitRow row;
    row.id = item.id;
    row.name = item.name;
    row.locked = IsLocked(item.id);
    row.played = voice.played;
    row.unmeasured = voice.unmeasured;
    row.now = voice.candidates.at(voice.current);
    row.proposed =
        proposal.solution ? voice.candidates.at(proposal.solution->chosen.at(v)) : row.now;
    proposal.rows.push_back(std::move(row));
  }
  // LimitingVoice gets the full voices_, so this has to follow the step that puts the locked
  // voices' own indices back.
  if (proposal.solution)
    proposal.limiting_row = LimitingVoice(voices_, *proposal.solution);
  return proposal;
}

std::vector<DeviceEntry> DevicesBySize(const DeviceCatalogue& devices) {
  std::vector<DeviceEntry> entries = devices.Entries();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DeviceEntry& a, const DeviceEntry& b) { return a.size < b.size; });
  return entries;
}

// Devices are taken in the order given, so the first to reach the floor is the smallest only if
// the caller sorted them with DevicesBySize. With a floor of 4.0 and smallest Qs of 3.2, 3.6 and
// 4.1, best_short moves from 0 to 1 and the search ends with `found` 2.
ChipSearch SearchSmallestChip(const std::vector<DeviceEntry>& devices, double floor,
                              const std::function<ChipFitOutcome(std::size_t)>& try_device) {
  ChipSearch search;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const ChipFitOutcome outcome = try_device(i);
    switch (outcome.kind) {
      case ChipFitOutcome::Kind::kStop:
        search.stopped = true;
        return search;
      case ChipFitOutcome::Kind::kNoCandidate:
        break;
      case ChipFitOutcome::Kind::kNothingFits:
        // A device that misses by fewer bytes replaces the earlier figure; one the project cannot
        // move to leaves no trace in the result.
        if (!search.fewest_missing || outcome.missing_bytes < *search.fewest_missing)
          search.fewest_missing = outcome.missing_bytes;
        break;
      case ChipFitOutcome::Kind::kFits:
        if (outcome.min_q >= floor) {
          search.found = i;
          return search;
        }
        // The strict comparison lets the earlier, and so smaller, device win when two fall equally
        // short.
        if (!search.best_short || outcome.min_q > search.best_short_q) {
          search.best_short = i;
          search.best_short_q = outcome.min_q;
        }
        break;
    }
  }
  return search;
}

SmallestChip FitPlan::FindSmallestChip(double floor) const {
  const std::vector<DeviceEntry> entries = DevicesBySize(settings_.devices);
  // One slot per device keeps each proposal, so the chosen one is handed over below without
  // solving again.
  std::vector<std::optional<FitProposal>> proposals(entries.size());
  const ChipSearch search = SearchSmallestChip(entries, floor, [&](std::size_t i) {
    std::string reason;
    proposals[i] = Propose(entries[i].symbol, reason);
    ChipFitOutcome outcome;
    // An outcome left at its default is kNoCandidate, so the search passes over this device and
    // its `reason` is dropped.
    if (!proposals[i])
      return outcome;
    if (!proposals[i]->solution) {
      outcome.kind = ChipFitOutcome::Kind::kNothingFits;
      outcome.missing_bytes = proposals[i]->missing_bytes;
      return outcome;
    }
    outcome.kind = ChipFitOutcome::Kind::kFits;
    outcome.min_q = proposals[i]->solution->min_q;
    return outcome;
  });
  SmallestChip result;
  if (search.found) {
    // The move comes before the message, which reads the smallest Q from result.found because the
    // slot in `proposals` has been emptied.
    result.found = std::move(proposals[*search.found]);
    result.message = entries[*search.found].symbol + " is the smallest chip whose fit reaches Q " +
                     QualityText(floor) + ": its smallest Q is " +
                     QualityText(result.found->solution->min_q) + ".";
  } else if (search.best_short)
    result.message = "No chip reaches Q " + QualityText(floor) + ": the best, " +
                     proposals[*search.best_short]->target.device + ", reaches " +
                     QualityText(search.best_short_q) + ".";
  else if (search.fewest_missing)
    result.message = "Nothing fits any chip: the cheapest choices take " +
                     std::to_string(*search.fewest_missing) + " bytes more than the largest holds.";
  else
    result.message =
        "No chip of this kit offers the project's trigger mode, voice output and "
        "groups.";
  return result;
}

ProjectSnapshot FitPlan::Applied(const FitProposal& proposal) const {
  ProjectSnapshot applied = values_;
  if (!proposal.solution)
    return applied;
  if (proposal.other_device) {
    applied.device = proposal.target.device;
    applied.project.SetGroupCount(proposal.target.group_count);
  }
  // ApplyFit runs last, on the project that already has the target's group count. It reads the
  // solution's indices against voices_.
  applied.project = ApplyFit(applied.project, voices_, *proposal.solution);
  return applied;
}

}  // namespace workbench
