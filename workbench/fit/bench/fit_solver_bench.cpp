// The fit's solver alone on large projects: N voices of 0.3 to 2 s, each with the choices the
// fit measures (10 chip rates up to a source rate of 16 or 22.05 kHz, 8-bit PCM and 4-bit
// ADPCM, their bytes as the gauge counts them, Q rising with the rate, a little noise), and a
// budget halfway between the cheapest and the dearest choices. Each run prints the solution's
// smallest and mean Q and the points the solver held. Peak memory per size:
//   /usr/bin/time -v build/workbench/fit/workbench_fit_solver_bench --benchmark_filter=/4000
#include "fit/fit_solver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace workbench {
namespace {

constexpr int kRates[] = {4000, 5000, 6250, 8000, 10000, 12500, 15625, 20000, 25000, 31250};

std::vector<FitVoice> SyntheticVoices(int count) {
  std::mt19937 random(20270105u + static_cast<unsigned>(count));
  std::uniform_real_distribution<double> seconds(0.3, 2.0);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::bernoulli_distribution wide_source(0.5);
  std::vector<FitVoice> voices(static_cast<std::size_t>(count));
  for (FitVoice& voice : voices) {
    voice.weight = seconds(random);
    const int source_rate = wide_source(random) ? 22050 : 16000;
    for (const int rate : kRates) {
      if (rate > source_rate)
        break;
      const auto samples = static_cast<std::int64_t>(voice.weight * rate);
      const double pcm_q = 18.0 + 9.0 * std::log2(rate / 4000.0) + noise(random);
      voice.options.push_back({samples, pcm_q});
      voice.options.push_back({samples / 8 * 4 + 4, pcm_q - 7.0 + noise(random)});
    }
  }
  return voices;
}

std::int64_t HalfwayBudget(const std::vector<FitVoice>& voices) {
  std::int64_t dearest = 0;
  for (const FitVoice& voice : voices) {
    std::int64_t most = 0;
    for (const FitOption& option : voice.options)
      most = std::max(most, option.bytes);
    dearest += most;
  }
  return (CheapestBytes(voices) + dearest) / 2;
}

void SolveLargeFit(benchmark::State& state) {
  const std::vector<FitVoice> voices = SyntheticVoices(static_cast<int>(state.range(0)));
  const std::int64_t budget = HalfwayBudget(voices);
  FitSolveStats stats;
  std::optional<FitSolution> solution;
  for (auto _ : state) {
    solution = SolveFit(voices, budget, -1e300, &stats);
    benchmark::DoNotOptimize(solution);
  }
  if (!solution) {
    state.SkipWithError("nothing fits");
    return;
  }
  state.counters["min_q"] = solution->min_q;
  state.counters["mean_q"] = solution->mean_q;
  state.counters["peak_points"] = static_cast<double>(stats.peak_points);
  state.counters["exact"] = stats.exact ? 1.0 : 0.0;
}
BENCHMARK(SolveLargeFit)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace workbench

BENCHMARK_MAIN();
