// The fit's choice: one option per voice (bytes it takes, its Q), so that the bytes stay within
// a budget, the smallest Q is as high as it can be, and among the selections whose smallest Q
// is within kFitFloorSlack of that best floor, the duration-weighted mean Q is the highest
// (then the fewest bytes). A multiple-choice knapsack: the best floor exactly, by binary search
// over the Q values (the cheapest option of each voice that reaches it); the mean exactly by
// dynamic programming over Pareto fronts of (bytes, weighted Q sum) while those fronts hold at
// most kFitExactPointLimit points in all, else by the knapsack's linear relaxation, rounded
// down and filled up, whose duration-weighted Q sum falls short of the best by less than one
// voice's span (its weight times its highest Q less its lowest). Memory is bounded by the
// limit and the options, whatever the number of voices.
//
// The solver knows options only by bytes and Q: how Q is measured is the caller's business.
// Plain C++, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace workbench {

inline constexpr double kFitFloorSlack = 0.05;
// Pareto points the exact search may hold at once (at most 32 bytes each).
inline constexpr std::size_t kFitExactPointLimit = std::size_t{1} << 20;

struct FitOption {
  std::int64_t bytes = 0;
  double q = 0.0;
};

struct FitVoice {
  std::vector<FitOption> options;  // at least one
  double weight = 1.0;             // its duration
};

struct FitSolution {
  std::vector<std::size_t> chosen;  // option index per voice
  std::int64_t bytes = 0;
  double min_q = 0.0;
  double mean_q = 0.0;  // duration-weighted
};

// The bytes of the cheapest option of every voice: what a fit needs at the least.
std::int64_t CheapestBytes(std::span<const FitVoice> voices);

struct FitSolveStats {
  std::size_t peak_points = 0;  // Pareto points (fronts, their paths, candidates) held at once
  bool exact = true;            // false: the mean came from the relaxation
  bool out_of_memory = false;   // the machine had not even the bounded memory: no solution
};

// nullopt when even the cheapest options exceed `budget` (or a voice has no option), or when
// memory ran out (stats->out_of_memory). No voices is an empty solution. `keep_floor`: a
// smallest Q known to be reachable (at most the best floor) that the mean's search may not go
// below even within the slack. `stats` may be null.
std::optional<FitSolution> SolveFit(std::span<const FitVoice> voices, std::int64_t budget,
                                    double keep_floor = -1e300, FitSolveStats* stats = nullptr);

// The solution's totals for a given choice.
FitSolution EvaluateChoice(std::span<const FitVoice> voices, std::vector<std::size_t> chosen);

}  // namespace workbench
