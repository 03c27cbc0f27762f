// The Writer page's start-up count of the day's chips over a production log of a million lines:
// a year's lines with today's at the end (what a bench that never rotates would hold), and the
// worst case of every line from today.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "prodlog/production_log.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr int kLines = 1000000;

// A log of kLines lines in the temporary folder, the last `today` of them from today.
std::string WriteLog(const std::string& name, int today) {
  const std::string path = (fs::temp_directory_path() / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << prodlog::kProductionLogHeader << '\n';
  const auto now = Clock::now();
  const auto year_ago = now - std::chrono::hours(24 * 365);
  prodlog::ProductionRecord record;
  record.duration_ms = 2410;
  record.kit_version = "1.0.0";
  record.host = "bench-3";
  record.operator_name = "maker";
  record.box_serial = "BOX-A";
  record.box_firmware = "01.10";
  record.chip = "eVOX10";
  record.detection_byte = "0A";
  record.dat_device = "eVOX10";
  record.checksum = "1A2B";
  record.operation = "Program";
  record.dat_file = "/home/maker/production/toys 2027/owl, big.dat";
  for (int i = 0; i < kLines; ++i) {
    const bool of_today = i >= kLines - today;
    record.time = of_today ? now - std::chrono::milliseconds(kLines - i)
                           : year_ago + std::chrono::seconds(i * 31);
    record.result = i % 50 == 0 ? "failed" : "passed";
    out << prodlog::ProductionLogLine(record) << '\n';
  }
  return path;
}

void Count(benchmark::State& state, int today) {
  const std::string path = WriteLog("prodlog_bench_" + std::to_string(today) + ".csv", today);
  const auto now = Clock::now();
  int counted = 0;
  for (auto _ : state) {
    const prodlog::ChipCounts counts = prodlog::CountProgramsOfDay(path, now);
    counted = counts.passed + counts.failed;
    benchmark::DoNotOptimize(counted);
  }
  state.counters["lines"] = kLines;
  state.counters["counted"] = counted;
  state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  fs::remove(path);
}

// A year: about 2,740 lines a day.
void StartUpCountYearOfLines(benchmark::State& state) { Count(state, kLines / 365); }
// The worst day: every line of the log from today.
void StartUpCountAllLinesToday(benchmark::State& state) { Count(state, kLines); }

BENCHMARK(StartUpCountYearOfLines)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpCountAllLinesToday)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
