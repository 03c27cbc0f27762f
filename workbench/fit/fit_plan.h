// "Fit to chip..." without a window: the measured choices of a project's voices, the proposal
// for a device (each voice now and proposed, the chip's bytes now and proposed), locks, the
// smallest device of the catalogue whose fit reaches a Q floor, and the project state a
// proposal makes. The dialog only shows it and runs Measure() off the window's thread.
//
// Contract:
// - Measure() is the slow part (converting, rendering, Q) and runs once; locks and devices only
//   solve again, which is fast. A locked voice keeps its present setting.
// - A device is a target when it offers the project's trigger mode and voice output and holds
//   every group in use; moving to it keeps both and takes that device's group count.
// - Applied() changes nothing but the voices' types, rates and sizes (and the device with its
//   group count for a proposal on another device): one project state for one undo step.
//
// Plain C++, no Qt. Measure() may run on any thread while nothing else calls the plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/project_state.h"
#include "core/workbench_settings.h"
#include "fit/voice_fit.h"

namespace workbench {

// A device a project can move to as it stands.
struct FitTarget {
  std::string device;  // its symbol
  std::string offset_text;
  int group_count = 0;
  std::int64_t size = 0;
};

// The target of `device` for the project `values`; nullopt with the reason when the device is
// unknown, lacks the trigger mode or voice output, or holds fewer groups than the project uses.
std::optional<FitTarget> FitTargetFor(const WorkbenchSettings& settings,
                                      const ProjectSnapshot& values, const std::string& device,
                                      std::string& reason);

// One voice of the dialog's table.
struct FitRow {
  ItemId id = 0;
  std::string name;
  bool locked = false;
  bool played = true;      // some group plays it; else it gets its cheapest choice
  std::string unmeasured;  // why its Q could not be measured (it is left as it is)
  FitCandidate now;
  FitCandidate proposed;  // `now` when nothing fits
};

struct FitProposal {
  FitTarget target;
  bool other_device = false;            // the target is not the project's device
  std::optional<FitSolution> solution;  // none: even the cheapest choices exceed the chip
  std::int64_t missing_bytes = 0;       // without a solution: how many bytes too many
  FitSolution now;                      // Q of the voices as they are (min and mean)
  std::int64_t usage_now = 0;           // the gauge's usage now, on the project's device
  std::int64_t size_now = 0;            // the project's device size
  std::int64_t usage = 0;               // the gauge's usage with the solution on the target
  std::vector<FitRow> rows;
  std::optional<std::size_t> limiting_row;  // the voice whose Q is the solution's smallest
};

// The smallest-chip search, for the fit dialog and --fit: the devices by size (smallest first,
// catalogue order among equals) are tried in turn until one's fit reaches the floor.
struct ChipFitOutcome {
  enum class Kind {
    kNoCandidate,  // the device does not offer the project's choices
    kNothingFits,  // even the cheapest choices exceed the chip, by missing_bytes
    kFits,         // a fit whose smallest Q is min_q
    kStop,         // the search ends here (the caller reports why)
  };
  Kind kind = Kind::kNoCandidate;
  std::int64_t missing_bytes = 0;
  double min_q = 0;
};

struct ChipSearch {
  bool stopped = false;
  std::optional<std::size_t> found;       // the first device whose fit reaches the floor
  std::optional<std::size_t> best_short;  // else the fitting device nearest the floor
  double best_short_q = 0;
  std::optional<std::int64_t> fewest_missing;  // else the nearest miss in bytes
};

// The catalogue's devices in the order the search tries them.
std::vector<DeviceEntry> DevicesBySize(const DeviceCatalogue& devices);

// Tries devices[0], devices[1] ... through `try_device` (given the index) until a fit reaches
// `floor` or one asks to stop.
ChipSearch SearchSmallestChip(const std::vector<DeviceEntry>& devices, double floor,
                              const std::function<ChipFitOutcome(std::size_t)>& try_device);

struct SmallestChip {
  std::optional<FitProposal> found;  // the smallest device whose fit reaches the floor
  std::string message;               // a sentence naming the device found, or why none
};

// The floor typed into the dialog: a finite Q from kLowestQuality to kHighestQuality. False
// with a sentence in `error` otherwise (empty, not a number, out of range).
bool ParseQualityFloor(const std::string& text, double& floor, std::string& error);

class FitPlan {
 public:
  // `settings` must outlive the plan.
  FitPlan(const WorkbenchSettings& settings, ProjectSnapshot values);

  // Measures every choice of every voice. False with the reason (a voice that cannot be read,
  // or the stop requested through `progress`).
  bool Measure(const QualityCache* cache, std::string& error, const FitProgress* progress = nullptr,
               FitMeasureStats* stats = nullptr);
  bool Measured() const { return measured_; }

  const ProjectSnapshot& Values() const { return values_; }
  void SetLocked(ItemId id, bool locked);
  bool IsLocked(ItemId id) const { return locked_.contains(id); }

  // The fit on `device`; empty: the project's own. nullopt with the reason when it is no target
  // or the solver found no memory to search in.
  std::optional<FitProposal> Propose(const std::string& device, std::string& reason) const;
  // The smallest device (by size, catalogue order among equals) whose fit's smallest Q is at
  // least `floor`.
  SmallestChip FindSmallestChip(double floor) const;
  // The project state the proposal makes; the state as it is without a solution.
  ProjectSnapshot Applied(const FitProposal& proposal) const;

 private:
  // The candidates the solver sees: a locked voice has its present setting alone.
  std::vector<VoiceCandidates> SolverCandidates() const;

  const WorkbenchSettings& settings_;
  ProjectSnapshot values_;
  std::vector<VoiceCandidates> voices_;  // every choice, measured with no lock
  std::set<ItemId> locked_;
  bool measured_ = false;
};

}  // namespace workbench
