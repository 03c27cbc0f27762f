// What the check before writing costs against a program run of the largest chip (1 MB) at a
// full-speed bus (voxbox at 1 ms per report): the check of a blank chip, a program and verify
// run of the whole chip (check included), and the check of the chip it left programmed (two
// reads: blank, then this image). Run by hand, not by ctest:
//   build/writer/bench/writer_precheck_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "protocol/box_commands.h"
#include "test_image.h"
#include "tool/run_context.h"
#include "voxbox/voxbox_process.h"

namespace {

using namespace writer;
using namespace writer::testing_support;

constexpr size_t kLargestChip = 0x100000;

struct Bench {
  voxbox::testing::VoxboxProcess box;
  std::string image_path;
  std::unique_ptr<RunContext> run;
  double program_seconds = 0;
  bool ready = false;

  Bench() {
    if (!InstallKitCipherKey() || !box.Start({"--chip", "_Nzz341", "--report-us", "1000"}))
      return;
    image_path = box.Folder() + "/largest.dat";
    WriteFileBytes(image_path,
                   ImageFileBytes(PatternRom(kLargestChip, 16, 7), {16, 1024, "_Nzz341"}));
    run = std::make_unique<RunContext>();
    run->function = FindFunction("Program");
    run->end = kLargestChip - 1;
    ready = run->image.Open(image_path) && run->image.ReadHeader() && ConnectBox(*run) == 0 &&
            box::CheckChip(run->link, 0x86, 0, false);
  }
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

void CheckOfABlankChip(benchmark::State& state) {
  Bench& bench = Shared();
  if (!bench.ready) {
    state.SkipWithError("voxbox or the image did not come up");
    return;
  }
  for (auto _ : state) {
    const ContentCheck check = CheckChipContent(*bench.run);
    if (check.content != ChipContent::kBlank)
      state.SkipWithError("the chip is not blank");
  }
}

void ProgramAndVerifyTheLargestChip(benchmark::State& state) {
  Bench& bench = Shared();
  if (!bench.ready) {
    state.SkipWithError("voxbox or the image did not come up");
    return;
  }
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const FunctionOutcome outcome = RunFunction(*bench.run);
    bench.program_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!outcome.pass || outcome.kind != PassKind::kWritten)
      state.SkipWithError("the program run did not pass on a blank chip");
  }
  // The bus bound: every 48-byte chunk of the chip written and read back at one report per ms.
  const size_t chunks = (kLargestChip + 47) / 48;
  const double bound = 2.0 * static_cast<double>(chunks) / 1000.0;
  state.counters["bus_bound_s"] = bound;
  state.counters["x_bound"] = bench.program_seconds / bound;
}

void CheckOfTheProgrammedChip(benchmark::State& state) {
  Bench& bench = Shared();
  if (!bench.ready || bench.program_seconds == 0) {
    state.SkipWithError("no programmed chip");
    return;
  }
  double seconds = 0;
  int64_t checks = 0;
  for (auto _ : state) {
    box::RestartAccess(bench.run->link);
    const auto started = std::chrono::steady_clock::now();
    const ContentCheck check = CheckChipContent(*bench.run);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ++checks;
    if (check.content != ChipContent::kThisImage)
      state.SkipWithError("the chip does not hold the image");
  }
  state.counters["share_of_program"] =
      seconds / static_cast<double>(checks) / bench.program_seconds;
}

BENCHMARK(CheckOfABlankChip)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(ProgramAndVerifyTheLargestChip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(CheckOfTheProgrammedChip)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
