// The fit's choice: one option per voice (bytes it takes, its Q), so that the bytes stay within
// a budget, the smallest Q is as high as it can be, and among the selections whose smallest Q
// is within kFitFloorSlackDb of that best floor, the duration-weighted mean Q is the highest
// (then the fewest bytes). A multiple-choice knapsack, solved exactly: the best floor by binary
// search over the Q values (the cheapest option of each voice that reaches it), then the mean
// by dynamic programming over Pareto fronts of (bytes, weighted Q sum).
//
// Plain C++, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace workbench {

inline constexpr double kFitFloorSlackDb = 0.1;

struct FitOption {
  std::int64_t bytes = 0;
  double q_db = 0.0;
};

struct FitVoice {
  std::vector<FitOption> options;  // at least one
  double weight = 1.0;             // its duration
};

struct FitSolution {
  std::vector<std::size_t> chosen;  // option index per voice
  std::int64_t bytes = 0;
  double min_q_db = 0.0;
  double mean_q_db = 0.0;  // duration-weighted
};

// The bytes of the cheapest option of every voice: what a fit needs at the least.
std::int64_t CheapestBytes(std::span<const FitVoice> voices);

// nullopt when even the cheapest options exceed `budget` (or a voice has no option). No voices
// is an empty solution. `keep_floor`: a smallest Q known to be reachable (at most the best
// floor) that the mean's search may not go below even within the slack.
std::optional<FitSolution> SolveFit(std::span<const FitVoice> voices, std::int64_t budget,
                                    double keep_floor = -1e300);

// The solution's totals for a given choice.
FitSolution EvaluateChoice(std::span<const FitVoice> voices, std::vector<std::size_t> chosen);

}  // namespace workbench
