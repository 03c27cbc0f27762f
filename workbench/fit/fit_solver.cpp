#include "fit/fit_solver.h"

#include <algorithm>
#include <limits>
#include <new>
#include <queue>
#include <utility>

namespace workbench {
namespace {

constexpr std::int64_t kNoBytes = std::numeric_limits<std::int64_t>::max();

// The bytes of the cheapest option of each voice reaching `floor`; kNoBytes when one has none.
std::int64_t FloorBytes(std::span<const FitVoice> voices, double floor) {
  std::int64_t total = 0;
  for (const FitVoice& voice : voices) {
    std::int64_t cheapest = kNoBytes;
    for (const FitOption& option : voice.options)
      if (option.q >= floor)
        cheapest = std::min(cheapest, option.bytes);
    if (cheapest == kNoBytes)
      return kNoBytes;
    total += cheapest;
  }
  return total;
}

// An option of a voice as the mean's search sees it: bytes and weight * Q.
struct Choice {
  std::int64_t bytes;
  double score;
  std::size_t option;  // in the voice's options
};

// The options of `voice` reaching `floor` that no other beats on both bytes and score: rising
// in bytes and in score. A dominated option is never needed: its better takes no more bytes.
std::vector<Choice> ParetoChoices(const FitVoice& voice, double floor) {
  std::vector<Choice> all;
  for (std::size_t o = 0; o < voice.options.size(); ++o)
    if (voice.options[o].q >= floor)
      all.push_back({voice.options[o].bytes, voice.weight * voice.options[o].q, o});
  std::sort(all.begin(), all.end(), [](const Choice& a, const Choice& b) {
    return a.bytes != b.bytes ? a.bytes < b.bytes : a.score > b.score;
  });
  std::vector<Choice> kept;
  for (const Choice& choice : all)
    if (kept.empty() || choice.score > kept.back().score)
      kept.push_back(choice);
  return kept;
}

using Choices = std::vector<std::vector<Choice>>;

// The exact search: after each voice, the Pareto front of (bytes, score) over the voices so
// far, and for each of its points the choice and the point of the previous front it came
// from. False, with nothing chosen, when the fronts would hold more than kFitExactPointLimit
// points; else `picked` holds the best score's cheapest selection (indices into `choices`).
bool SolveExactly(const Choices& choices, std::int64_t budget, std::vector<std::size_t>& picked,
                  std::size_t& peak_points) {
  struct Reach {
    std::int64_t bytes;
    double score;
  };
  struct Step {
    std::uint32_t parent;
    std::uint32_t choice;
  };
  struct Candidate {
    std::int64_t bytes;
    double score;
    std::uint32_t parent;
    std::uint32_t choice;
  };
  std::vector<Reach> front{{0, 0.0}};
  std::vector<std::vector<Step>> paths(choices.size());
  std::vector<Candidate> next;
  std::size_t held = 0;  // points in `paths`
  for (std::size_t v = 0; v < choices.size(); ++v) {
    const std::size_t wanted = front.size() * choices[v].size();
    if (held + front.size() + wanted > kFitExactPointLimit)
      return false;
    next.clear();
    next.reserve(wanted);
    for (std::size_t p = 0; p < front.size(); ++p)
      for (std::size_t c = 0; c < choices[v].size(); ++c)
        if (front[p].bytes + choices[v][c].bytes <= budget)
          next.push_back({front[p].bytes + choices[v][c].bytes,
                          front[p].score + choices[v][c].score, static_cast<std::uint32_t>(p),
                          static_cast<std::uint32_t>(c)});
    peak_points = std::max(peak_points, held + front.size() + next.size());
    std::sort(next.begin(), next.end(), [](const Candidate& a, const Candidate& b) {
      return a.bytes != b.bytes ? a.bytes < b.bytes : a.score > b.score;
    });
    front.clear();
    for (const Candidate& candidate : next) {
      if (!front.empty() && candidate.score <= front.back().score)
        continue;
      front.push_back({candidate.bytes, candidate.score});
      paths[v].push_back({candidate.parent, candidate.choice});
    }
    held += paths[v].size();
  }
  if (front.empty())
    return false;  // cannot happen: the floor's cheapest options fit
  // The front rises in both bytes and score: its last point has the best score, and no point
  // with that score takes fewer bytes.
  picked.assign(choices.size(), 0);
  std::size_t at = front.size() - 1;
  for (std::size_t v = choices.size(); v > 0; --v) {
    picked[v - 1] = paths[v - 1][at].choice;
    at = paths[v - 1][at].parent;
  }
  return true;
}

// Whether `middle` lies strictly above the line from `left` to `right` (bytes rising).
bool AboveChord(const Choice& left, const Choice& middle, const Choice& right) {
  const long double rise = static_cast<long double>(middle.score) - left.score;
  const long double run = static_cast<long double>(middle.bytes - left.bytes);
  return rise * static_cast<long double>(right.bytes - left.bytes) >
         (static_cast<long double>(right.score) - left.score) * run;
}

// The search for many voices, in memory linear in the options. Each voice's upper concave
// hull of its Pareto choices gives upgrades whose score per byte falls from one to the next;
// all voices start at their cheapest choice (within the budget: the floor's cheapest fit) and
// the upgrades are taken best score per byte first while they fit, a voice whose upgrade does
// not fit taking none of its later ones. Up to the first upgrade that does not fit, this is
// how the linear relaxation of the knapsack is solved (Sinha and Zoltners 1979): its optimum
// is the score reached there plus a fraction of that upgrade. The best selection scores no
// more than the relaxation's optimum, so the selection here, which only goes on gaining after
// that point (further upgrades that fit, then each voice raised to its best choice the bytes
// left allow), falls short of the best score by less than that one upgrade: at most one
// voice's weight times its highest Q less its lowest, a shortfall of the mean Q of at most
// that over the sum of the weights.
std::vector<std::size_t> SolveByRelaxation(const Choices& choices, std::int64_t budget,
                                           std::size_t& peak_points) {
  const std::size_t voices = choices.size();
  std::vector<std::vector<std::size_t>> hulls(voices);
  std::size_t held = 0;
  std::int64_t bytes = 0;
  for (std::size_t v = 0; v < voices; ++v) {
    std::vector<std::size_t>& hull = hulls[v];
    for (std::size_t c = 0; c < choices[v].size(); ++c) {
      while (hull.size() >= 2 &&
             !AboveChord(choices[v][hull[hull.size() - 2]], choices[v][hull.back()], choices[v][c]))
        hull.pop_back();
      hull.push_back(c);
    }
    held += choices[v].size() + hull.size();
    bytes += choices[v].front().bytes;
  }
  peak_points = std::max(peak_points, held);

  struct Upgrade {
    double per_byte;
    std::size_t voice;
  };
  const auto worse = [](const Upgrade& a, const Upgrade& b) {
    return a.per_byte != b.per_byte ? a.per_byte < b.per_byte : a.voice > b.voice;
  };
  std::vector<std::size_t> at(voices, 0);  // position in the voice's hull
  const auto step = [&](std::size_t v) {
    const Choice& from = choices[v][hulls[v][at[v]]];
    const Choice& to = choices[v][hulls[v][at[v] + 1]];
    return std::pair{to.bytes - from.bytes, to.score - from.score};
  };
  std::priority_queue<Upgrade, std::vector<Upgrade>, decltype(worse)> upgrades(worse);
  const auto offer = [&](std::size_t v) {
    if (at[v] + 1 >= hulls[v].size())
      return;
    const auto [more_bytes, more_score] = step(v);
    upgrades.push({more_score / static_cast<double>(more_bytes), v});
  };
  for (std::size_t v = 0; v < voices; ++v)
    offer(v);
  while (!upgrades.empty()) {
    const std::size_t v = upgrades.top().voice;
    upgrades.pop();
    const std::int64_t more_bytes = step(v).first;
    if (bytes + more_bytes > budget)
      continue;
    bytes += more_bytes;
    ++at[v];
    offer(v);
  }

  std::vector<std::size_t> picked(voices);
  for (std::size_t v = 0; v < voices; ++v)
    picked[v] = hulls[v][at[v]];
  // Rising in bytes and score, the dearest choice within the bytes left is a voice's best.
  for (bool raised = true; raised;) {
    raised = false;
    for (std::size_t v = 0; v < voices; ++v) {
      const std::int64_t room = budget - bytes + choices[v][picked[v]].bytes;
      std::size_t best = picked[v];
      while (best + 1 < choices[v].size() && choices[v][best + 1].bytes <= room)
        ++best;
      if (best == picked[v])
        continue;
      bytes += choices[v][best].bytes - choices[v][picked[v]].bytes;
      picked[v] = best;
      raised = true;
    }
  }
  return picked;
}

}  // namespace

std::int64_t CheapestBytes(std::span<const FitVoice> voices) {
  return FloorBytes(voices, -std::numeric_limits<double>::infinity());
}

FitSolution EvaluateChoice(std::span<const FitVoice> voices, std::vector<std::size_t> chosen) {
  FitSolution solution;
  solution.chosen = std::move(chosen);
  double weights = 0.0;
  double score = 0.0;
  solution.min_q = std::numeric_limits<double>::infinity();
  for (std::size_t v = 0; v < voices.size(); ++v) {
    const FitOption& option = voices[v].options[solution.chosen[v]];
    solution.bytes += option.bytes;
    solution.min_q = std::min(solution.min_q, option.q);
    score += voices[v].weight * option.q;
    weights += voices[v].weight;
  }
  if (voices.empty())
    solution.min_q = 0.0;
  solution.mean_q = weights > 0.0 ? score / weights : 0.0;
  return solution;
}

std::optional<FitSolution> SolveFit(std::span<const FitVoice> voices, std::int64_t budget,
                                    double keep_floor, FitSolveStats* stats) {
  FitSolveStats ignored;
  FitSolveStats& told = stats != nullptr ? *stats : ignored;
  told = {};
  if (voices.empty())
    return FitSolution{};
  try {
    const std::int64_t cheapest = CheapestBytes(voices);
    if (cheapest == kNoBytes || cheapest > budget)
      return std::nullopt;

    // The best floor: the highest Q value whose cheapest options fit (feasibility falls as the
    // floor rises, so a binary search over the sorted values finds it).
    std::vector<double> levels;
    for (const FitVoice& voice : voices)
      for (const FitOption& option : voice.options)
        levels.push_back(option.q);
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
    const double floor = std::max(levels[low] - kFitFloorSlack, std::min(keep_floor, levels[low]));

    Choices choices;
    choices.reserve(voices.size());
    for (const FitVoice& voice : voices)
      choices.push_back(ParetoChoices(voice, floor));
    std::vector<std::size_t> picked;
    told.exact = SolveExactly(choices, budget, picked, told.peak_points);
    if (!told.exact)
      picked = SolveByRelaxation(choices, budget, told.peak_points);
    std::vector<std::size_t> chosen(voices.size());
    for (std::size_t v = 0; v < voices.size(); ++v)
      chosen[v] = choices[v][picked[v]].option;
    return EvaluateChoice(voices, std::move(chosen));
  } catch (const std::bad_alloc&) {
    told.out_of_memory = true;
    return std::nullopt;
  }
}

}  // namespace workbench
