// The solver against brute force: the best smallest Q, then within the slack of it the best
// duration-weighted mean; never over the budget; nothing when even the cheapest do not fit.
#include "fit/fit_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace workbench {
namespace {

struct Best {
  bool found = false;
  double min_q = 0.0;
  double mean_q = 0.0;
};

// Every selection, tried.
Best BruteForce(const std::vector<FitVoice>& voices, std::int64_t budget) {
  std::vector<FitSolution> feasible;
  std::vector<std::size_t> chosen(voices.size(), 0);
  for (;;) {
    FitSolution solution = EvaluateChoice(voices, chosen);
    if (solution.bytes <= budget)
      feasible.push_back(solution);
    std::size_t v = 0;
    while (v < voices.size() && ++chosen[v] == voices[v].options.size())
      chosen[v++] = 0;
    if (v == voices.size())
      break;
  }
  Best best;
  if (feasible.empty())
    return best;
  best.found = true;
  best.min_q = -std::numeric_limits<double>::infinity();
  for (const FitSolution& solution : feasible)
    best.min_q = std::max(best.min_q, solution.min_q);
  best.mean_q = -std::numeric_limits<double>::infinity();
  for (const FitSolution& solution : feasible)
    if (solution.min_q >= best.min_q - kFitFloorSlack)
      best.mean_q = std::max(best.mean_q, solution.mean_q);
  return best;
}

std::vector<FitVoice> RandomVoices(std::mt19937& random) {
  std::uniform_int_distribution<int> voice_count(1, 5);
  std::uniform_int_distribution<int> option_count(1, 4);
  std::uniform_int_distribution<std::int64_t> bytes(0, 100);
  // Coarse Q steps make ties and near-ties within the slack common.
  std::uniform_int_distribution<int> q_steps(0, 60);
  std::uniform_real_distribution<double> weight(0.5, 3.0);
  std::vector<FitVoice> voices(static_cast<std::size_t>(voice_count(random)));
  for (FitVoice& voice : voices) {
    voice.weight = weight(random);
    voice.options.resize(static_cast<std::size_t>(option_count(random)));
    for (FitOption& option : voice.options)
      option = {bytes(random), q_steps(random) * 0.05};
  }
  return voices;
}

class FitSolverBruteForceTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(FitSolverBruteForceTest, MatchesEverySelectionTried) {
  std::mt19937 random(GetParam());
  for (int round = 0; round < 50; ++round) {
    const std::vector<FitVoice> voices = RandomVoices(random);
    const std::int64_t budget = std::uniform_int_distribution<std::int64_t>(0, 300)(random);
    const Best best = BruteForce(voices, budget);
    const std::optional<FitSolution> solved = SolveFit(voices, budget);
    ASSERT_EQ(solved.has_value(), best.found) << "round " << round;
    if (!solved)
      continue;
    const FitSolution again = EvaluateChoice(voices, solved->chosen);
    EXPECT_LE(again.bytes, budget);
    EXPECT_EQ(again.bytes, solved->bytes);
    EXPECT_GE(again.min_q, best.min_q - kFitFloorSlack - 1e-12) << "round " << round;
    EXPECT_NEAR(again.mean_q, best.mean_q, 1e-9) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FitSolverBruteForceTest,
                         ::testing::Values(1u, 2u, 3u, 7u, 42u, 1234u, 99991u, 20261217u));

TEST(FitSolverTest, TradesAFloorWithinTheSlackForABetterMean) {
  // The best floor, 3.04, needs voice 0's 60-byte option and leaves voice 1 its 10-byte one;
  // 3.0, within the slack, leaves room for voice 1's 4.5.
  const std::vector<FitVoice> voices{{{{50, 3.0}, {60, 3.04}}, 1.0}, {{{10, 3.1}, {35, 4.5}}, 1.0}};
  const std::optional<FitSolution> solved = SolveFit(voices, 90);
  ASSERT_TRUE(solved);
  EXPECT_EQ(solved->chosen, (std::vector<std::size_t>{0, 1}));
  EXPECT_DOUBLE_EQ(solved->min_q, 3.0);
}

TEST(FitSolverTest, NothingWhenTheCheapestOptionsExceedTheBudget) {
  const std::vector<FitVoice> voices{{{{50, 1.0}, {70, 2.0}}, 1.0}, {{{30, 1.0}}, 1.0}};
  EXPECT_EQ(CheapestBytes(voices), 80);
  EXPECT_FALSE(SolveFit(voices, 79));
  EXPECT_TRUE(SolveFit(voices, 80));
  EXPECT_TRUE(SolveFit({}, 0));
}

// Too many voices for the exact search: the points held stay bounded, and where the best is
// known (n identical voices: upgrades of 10 bytes for 2 of Q, a dearer middle option of 5 bytes
// for 0.2 below the hull) the relaxation and its fill-up reach it.
TEST(FitSolverTest, ManyVoicesSolveInBoundedMemoryAndReachAKnownBest) {
  constexpr std::size_t kVoices = 4000;
  const FitVoice voice{{{10, 1.0}, {15, 1.2}, {20, 3.0}}, 1.0};
  const std::vector<FitVoice> voices(kVoices, voice);
  const std::int64_t budget = 10 * kVoices + 10 * 1999 + 5;
  FitSolveStats stats;
  const std::optional<FitSolution> solved = SolveFit(voices, budget, -1e300, &stats);
  ASSERT_TRUE(solved);
  EXPECT_FALSE(stats.exact);
  EXPECT_FALSE(stats.out_of_memory);
  EXPECT_LE(stats.peak_points, kFitExactPointLimit + 2 * 3 * kVoices);
  EXPECT_LE(solved->bytes, budget);
  EXPECT_DOUBLE_EQ(solved->min_q, 1.0);
  EXPECT_NEAR(solved->mean_q, (1999 * 3.0 + 1.2 + 2000 * 1.0) / kVoices, 1e-12);
}

// The same on voices like a real project's (rates, PCM and ADPCM, durations): within the
// budget, and the floor is still the best one (none above it within the slack fits).
TEST(FitSolverTest, ManyVariedVoicesKeepTheExactFloorWithinBudget) {
  std::mt19937 random(4000);
  std::uniform_real_distribution<double> seconds(0.3, 2.0);
  std::vector<FitVoice> voices(4000);
  std::int64_t cheapest = 0;
  std::int64_t dearest = 0;
  for (FitVoice& voice : voices) {
    voice.weight = seconds(random);
    for (const int rate : {4000, 5000, 6250, 8000, 10000, 12500, 15625}) {
      const auto samples = static_cast<std::int64_t>(voice.weight * rate);
      const double q = 18.0 + 9.0 * std::log2(rate / 4000.0) + seconds(random);
      voice.options.push_back({samples, q});
      voice.options.push_back({samples / 2 + 4, q - 7.0});
    }
    cheapest += voice.options[1].bytes;
    dearest += voice.options[voice.options.size() - 2].bytes;
  }
  const std::int64_t budget = (cheapest + dearest) / 2;
  FitSolveStats stats;
  const std::optional<FitSolution> solved = SolveFit(voices, budget, -1e300, &stats);
  ASSERT_TRUE(solved);
  EXPECT_FALSE(stats.exact);
  EXPECT_LE(stats.peak_points, kFitExactPointLimit + 2 * 14 * voices.size());
  const FitSolution again = EvaluateChoice(voices, solved->chosen);
  EXPECT_LE(again.bytes, budget);
  EXPECT_EQ(again.bytes, solved->bytes);
  // No floor above the one found fits: reaching past it makes some voice dearer or impossible.
  std::int64_t floor_bytes = 0;
  for (const FitVoice& voice : voices) {
    std::int64_t least = budget + 1;
    for (const FitOption& option : voice.options)
      if (option.q > solved->min_q + kFitFloorSlack)
        least = std::min(least, option.bytes);
    floor_bytes += least;
  }
  EXPECT_GT(floor_bytes, budget);
}

}  // namespace
}  // namespace workbench
