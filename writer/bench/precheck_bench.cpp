// What the check before writing costs against a program run of the largest chip (1 MB) at a
// full-speed bus (voxbox at 1 ms per report): the check of a blank chip (its first chunk), a
// program and verify run of the whole chip (check included), Program again over the chip it
// left programmed (the check reads the whole chip, which is the verify), and Program over a
// chip cut off half-way (the check reads the whole chip, the second half is written, the whole
// chip read back). Run by hand, not by ctest:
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

  // `written_up_to`: the chip holds the image below this address, as a run cut off there left it.
  explicit Bench(uint32_t written_up_to = 0) {
    if (!UseKitCipherKey() || !box.Start({"--chip", "_Nzz341", "--report-us", "1000"}))
      return;
    image_path = box.Folder() + "/largest.dat";
    WriteFileBytes(image_path,
                   ImageFileBytes(PatternRom(kLargestChip, 16, 7), {16, 1024, "_Nzz341"}));
    run = std::make_unique<RunContext>();
    run->function = FindFunction("Program");
    run->end = kLargestChip - 1;
    std::string error;
    ready = run->image.Open(image_path) && run->image.ReadHeader() &&
            run->image.LoadCipherKey(KIT_BIN_DIR "/cipher.key", error) && ConnectBox(*run) == 0 &&
            box::CheckChip(run->link, 0x86, 0, false);
    if (ready && written_up_to > 0) {
      LinkTransfer transfer(run->link);
      ready = run->image.SeekRom(0) &&
              WriteFromImage(transfer, run->image, 0, written_up_to - 1, false);
      box::RestartAccess(run->link);
    }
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
  // Each check leaves the address counter after what it read; the restart that a write needs
  // next is part of what the check costs.
  for (auto _ : state) {
    box::RestartAccess(bench.run->link);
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
    box::RestartAccess(bench.run->link);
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

// A run that ends in `kind`, timed; its share of the program run of a blank chip.
void TimeRun(benchmark::State& state, Bench& bench, PassKind kind) {
  double seconds = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    box::RestartAccess(bench.run->link);
    const auto started = std::chrono::steady_clock::now();
    const FunctionOutcome outcome = RunFunction(*bench.run);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ++runs;
    if (!outcome.pass || outcome.kind != kind)
      state.SkipWithError("the run did not end as it should");
  }
  state.counters["share_of_program"] =
      seconds / static_cast<double>(runs) / Shared().program_seconds;
}

void ProgramOverTheProgrammedChip(benchmark::State& state) {
  Bench& bench = Shared();
  if (!bench.ready || bench.program_seconds == 0) {
    state.SkipWithError("no programmed chip");
    return;
  }
  TimeRun(state, bench, PassKind::kAlreadyProgrammed);
}

void ProgramOverAChipCutOffHalfWay(benchmark::State& state) {
  static Bench bench(kLargestChip / 2);
  if (!bench.ready || Shared().program_seconds == 0) {
    state.SkipWithError("no cut-off chip, or no program run to compare with");
    return;
  }
  TimeRun(state, bench, PassKind::kCompleted);
}

BENCHMARK(CheckOfABlankChip)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(ProgramAndVerifyTheLargestChip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(ProgramOverTheProgrammedChip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(ProgramOverAChipCutOffHalfWay)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
