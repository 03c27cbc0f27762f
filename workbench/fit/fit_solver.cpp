#include "fit/fit_solver.h"

#include <algorithm>
#include <limits>

namespace workbench {
namespace {

constexpr std::int64_t kNoBytes = std::numeric_limits<std::int64_t>::max();

// The bytes of the cheapest option of each voice reaching `floor`; kNoBytes when one has none.
std::int64_t FloorBytes(std::span<const FitVoice> voices, double floor) {
  std::int64_t total = 0;
  for (const FitVoice& voice : voices) {
    std::int64_t cheapest = kNoBytes;
    for (const FitOption& option : voice.options)
      if (option.q_db >= floor)
        cheapest = std::min(cheapest, option.bytes);
    if (cheapest == kNoBytes)
      return kNoBytes;
    total += cheapest;
  }
  return total;
}

// One point of a Pareto front over the voices so far, and how it was reached.
struct Point {
  std::int64_t bytes;
  double score;        // sum of weight * Q
  std::size_t parent;  // index in the previous front
  std::size_t option;
};

}  // namespace

std::int64_t CheapestBytes(std::span<const FitVoice> voices) {
  return FloorBytes(voices, -std::numeric_limits<double>::infinity());
}

FitSolution EvaluateChoice(std::span<const FitVoice> voices, std::vector<std::size_t> chosen) {
  FitSolution solution;
  solution.chosen = std::move(chosen);
  double weights = 0.0;
  double score = 0.0;
  solution.min_q_db = std::numeric_limits<double>::infinity();
  for (std::size_t v = 0; v < voices.size(); ++v) {
    const FitOption& option = voices[v].options[solution.chosen[v]];
    solution.bytes += option.bytes;
    solution.min_q_db = std::min(solution.min_q_db, option.q_db);
    score += voices[v].weight * option.q_db;
    weights += voices[v].weight;
  }
  if (voices.empty())
    solution.min_q_db = 0.0;
  solution.mean_q_db = weights > 0.0 ? score / weights : 0.0;
  return solution;
}

std::optional<FitSolution> SolveFit(std::span<const FitVoice> voices, std::int64_t budget,
                                    double keep_floor) {
  if (voices.empty())
    return FitSolution{};
  const std::int64_t cheapest = CheapestBytes(voices);
  if (cheapest == kNoBytes || cheapest > budget)
    return std::nullopt;

  // The best floor: the highest Q value whose cheapest options fit (feasibility falls as the
  // floor rises, so a binary search over the sorted values finds it).
  std::vector<double> levels;
  for (const FitVoice& voice : voices)
    for (const FitOption& option : voice.options)
      levels.push_back(option.q_db);
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  std::size_t low = 0;  // levels[low] fits: the lowest level is every voice's worst option
  std::size_t high = levels.size();
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (FloorBytes(voices, levels[middle]) <= budget)
      low = middle;
    else
      high = middle;
  }
  const double floor = std::max(levels[low] - kFitFloorSlackDb, std::min(keep_floor, levels[low]));

  // Pareto fronts: after each voice, the points no other point beats on both bytes and score.
  std::vector<std::vector<Point>> fronts(voices.size() + 1);
  fronts[0].push_back({0, 0.0, 0, 0});
  for (std::size_t v = 0; v < voices.size(); ++v) {
    std::vector<Point> next;
    const std::vector<Point>& front = fronts[v];
    for (std::size_t p = 0; p < front.size(); ++p) {
      for (std::size_t o = 0; o < voices[v].options.size(); ++o) {
        const FitOption& option = voices[v].options[o];
        if (option.q_db < floor || front[p].bytes + option.bytes > budget)
          continue;
        next.push_back(
            {front[p].bytes + option.bytes, front[p].score + voices[v].weight * option.q_db, p, o});
      }
    }
    std::sort(next.begin(), next.end(), [](const Point& a, const Point& b) {
      return a.bytes != b.bytes ? a.bytes < b.bytes : a.score > b.score;
    });
    std::vector<Point> kept;
    for (const Point& point : next)
      if (kept.empty() || point.score > kept.back().score)
        kept.push_back(point);
    fronts[v + 1] = std::move(kept);
  }
  const std::vector<Point>& last = fronts.back();
  if (last.empty())
    return std::nullopt;  // cannot happen: the floor's cheapest options fit
  // The front rises in both bytes and score: its last point has the best score, and no point
  // with that score takes fewer bytes.
  std::vector<std::size_t> chosen(voices.size());
  std::size_t at = last.size() - 1;
  for (std::size_t v = voices.size(); v > 0; --v) {
    chosen[v - 1] = fronts[v][at].option;
    at = fronts[v][at].parent;
  }
  return EvaluateChoice(voices, std::move(chosen));
}

}  // namespace workbench
