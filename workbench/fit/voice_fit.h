// Fit to chip: for every voice item of a project, the rate and type that give the best sound
// that fits the device, by the memory gauge's own byte count.
//
// The choices of a voice: its type (8-bit PCM or the project's compression format, with the
// project's ADPCM encoder) and its rate among those the chip plays exactly (chipdecode's
// ExactChipRates), from 4000 Hz up to the source's rate and the converter's range (at least the
// lowest of them, for a source below it), plus the voice's current setting when the chip plays
// its rate (a rate whose divider does not fit the chip's byte is shown, never proposed). A locked
// voice keeps its current setting; mutes are not voices and keep theirs. An item that no group
// plays is no voice of the chip either: it gets its cheapest choice and counts in no Q. A voice
// that cannot be measured (its file is damaged) keeps its setting, counts in no Q and is named.
// Measuring (converting, rendering, Q) is the slow part and is done once; solving for a device
// is fast, so the smallest device that reaches a Q floor is found by solving for each.
//
// The fit never ends below the best uniform setting's smallest Q, also within the solver's slack.
//
// Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "core/voice_project.h"
#include "fit/fit_solver.h"
#include "fit/quality_cache.h"

namespace workbench {

struct FitCandidate {
  int rate_hz = 0;
  VoiceKind kind = VoiceKind::kRaw;
  std::uint32_t samples = 0;
  std::int64_t bytes = 0;  // as the memory gauge counts the item
  double q = 0.0;
  bool plays = true;  // the chip plays its rate; else it is only the voice's present setting
};

struct VoiceCandidates {
  std::size_t item_index = 0;
  bool locked = false;
  bool played = true;      // some group plays the item
  std::string unmeasured;  // why the voice could not be measured; empty when it was
  double seconds = 0.0;    // the source's duration: the voice's weight in the mean Q
  std::vector<FitCandidate> candidates;
  std::size_t current = 0;  // the candidate of the item's present setting

  // Whether the voice's Q counts in the fit's smallest and mean Q.
  bool Counts() const { return played && unmeasured.empty(); }
  // The candidate of fewest bytes that the chip plays (the first of those); the present
  // setting when none is played.
  std::size_t Cheapest() const;
};

struct FitMeasureStats {
  int measured = 0;  // rate and type pairs computed
  int cached = 0;    // taken from the cache
  bool cancelled = false;
};

// For a measure run off the window's thread: told after each voice item, stopped between two
// rate and type pairs.
struct FitProgress {
  std::function<void(std::size_t voices_done, std::size_t voices_total)> on_voice;
  std::stop_token stop;
};

// Measures every candidate of every voice item (mutes skipped; an item no group plays: its
// present setting and its cheapest choice only). A voice whose source cannot be read or
// converted gets its present setting alone with the reason in `unmeasured`. False with the
// reason in `error` only when the stop was requested (stats->cancelled). `cache`, `stats` and
// `progress` may be null.
bool MeasureFitCandidates(const VoiceProject& project, const std::set<ItemId>& locked_ids,
                          const QualityCache* cache, std::vector<VoiceCandidates>& voices,
                          std::string& error, FitMeasureStats* stats = nullptr,
                          const FitProgress* progress = nullptr);

// The bytes the memory gauge counts besides the voices' own: Offset, header, group tables.
std::int64_t FixedUsage(const VoiceProject& project, const std::string& offset_text);
// The most bytes the voices may take so that "Compile" stays allowed on a device of that size.
std::int64_t VoiceBudget(const VoiceProject& project, const std::string& offset_text,
                         std::int64_t device_size);

// The smallest Q of the best uniform setting (every voice the same rate and type) whose bytes
// stay within `budget`; nullopt when no such setting fits or exists.
std::optional<FitSolution> BestUniformSetting(const std::vector<VoiceCandidates>& voices,
                                              std::int64_t budget);

struct DeviceFit {
  std::optional<FitSolution> solution;  // none: even the cheapest choices do not fit, or
  bool out_of_memory = false;           // the solver found no memory to search in
  std::int64_t budget = 0;
  std::int64_t cheapest_bytes = 0;
  std::int64_t usage = 0;              // the gauge's usage with the solution
  std::optional<FitSolution> uniform;  // the best uniform setting, for comparison
};

// The line that says the fit found no memory to search in.
std::string FitOutOfMemoryText(std::size_t voices);

DeviceFit SolveForDevice(const VoiceProject& project, const std::vector<VoiceCandidates>& voices,
                         const std::string& offset_text, std::int64_t device_size);

// The project with the chosen candidates: each voice item's type, rate, size and conversion
// (an 8-bit mono WAV item whose rate changes becomes a converted item of that file).
VoiceProject ApplyFit(const VoiceProject& project, const std::vector<VoiceCandidates>& voices,
                      const FitSolution& solution);

// Q of each voice's present setting: (min, duration-weighted mean).
FitSolution CurrentSetting(const std::vector<VoiceCandidates>& voices);

// Every candidate as the solver sees it, by candidate index (for totals of a choice); a voice
// that does not count has Q kHighestQuality and weight 0.
std::vector<FitVoice> SolverVoices(const std::vector<VoiceCandidates>& voices);

// The voice that limits a solution's smallest Q: the index of the counting voice with the
// lowest Q chosen (the first of those); nullopt when no voice counts.
std::optional<std::size_t> LimitingVoice(const std::vector<VoiceCandidates>& voices,
                                         const FitSolution& solution);

}  // namespace workbench
