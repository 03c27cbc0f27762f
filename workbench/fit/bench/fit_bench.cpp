// The fit on 12 spoken voices (espeak-ng, different voices and pitches), a tone and a sweep:
// smallest and mean Q after the fit against the best uniform setting on eVOX10 and eVOX21
// (printed first), then the fit's time cold (nothing cached) and warm (Q from the cache), and
// the smallest-chip search over the whole catalogue against one fit. Run on one core:
//   taskset -c 0 build/workbench/fit/workbench_fit_bench
// With FIT_BENCH_TABLE set it also prints every choice's Q ("table VOICE SECONDS RATE TYPE Q"),
// to score other choices (another fit's) by the same Q.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/converted_voice.h"
#include "core/workbench_settings.h"
#include "fit/voice_fit.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

// BenchProject adds the voices in this order and PrintQualityTable names measured voice v with
// kVoices[v], so the two must keep the same order.
constexpr const char* kVoices[] = {"v01", "v02", "v03", "v04", "v05", "v06",  "v07",
                                   "v08", "v09", "v10", "v11", "v12", "tone", "sweep"};

// Every voice converted at 8000 Hz with espeak-ng's silences trimmed, 8-bit PCM, one group;
// the project's compression is ADPCM.
VoiceProject BenchProject() {
  VoiceProject project;
  project.SetGroupCount(6);
  for (const char* name : kVoices) {
    audioconv::Settings settings = DefaultConversion();
    settings.trim_db = -50.0;
    VoiceItem item;
    item.kind = VoiceKind::kRaw;
    // The item is filled in place and a non-empty return is the error. The run ends there, since
    // figures taken over fewer voices could not be compared with earlier ones.
    if (const std::string error = FillConvertedItem(
            project, std::string(FIT_VOICES_DIR) + "/" + name + ".wav", settings, item);
        !error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    const std::size_t index = *project.AddItem(item);
    // Deals the voices out over the six groups in turn: index 0 goes to group 0, index 5 to group
    // 5 and index 6 to group 0 again.
    project.AppendToGroup(static_cast<std::size_t>(index % 6), index);
  }
  return project;
}

// Loaded on the first call and kept until exit, so later calls inside a timed loop don't load the
// settings again.
const WorkbenchSettings& Kit() {
  static const WorkbenchSettings kSettings = WorkbenchSettings::Load(KIT_DIR);
  return kSettings;
}

struct Device {
  std::string symbol;
  std::string offset;
  std::int64_t size;
};

// The Offset text is looked up for pack number "1" whatever the device, because the bench project
// has no trigger mode to derive one from.
std::vector<Device> Devices() {
  std::vector<Device> devices;
  for (const DeviceEntry& entry : Kit().devices.Entries())
    devices.push_back({entry.symbol, Kit().OffsetText(entry.section, "1"), entry.size});
  return devices;
}

// Ends the program when measuring fails, so callers use the result without a check. A null cache
// is passed on as it is.
std::vector<VoiceCandidates> Measure(const VoiceProject& project, const QualityCache* cache) {
  std::vector<VoiceCandidates> voices;
  std::string error;
  if (!MeasureFitCandidates(project, {}, cache, voices, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  return voices;
}

// Gives a path that does not exist yet: process id and counter keep runs and calls apart, as in
// fit_bench_4711_0 and fit_bench_4711_1. The removal clears what an earlier process with the same
// id may have left. The caller deletes the folder after use.
std::string FreshCacheFolder() {
  static int count = 0;
  const fs::path folder = fs::temp_directory_path() / ("fit_bench_" + std::to_string(::getpid()) +
                                                       "_" + std::to_string(count++));
  fs::remove_all(folder);
  return folder.string();
}

void PrintQualityTable() {
  const VoiceProject project = BenchProject();
  const std::vector<VoiceCandidates> voices = Measure(project, nullptr);
  double seconds = 0.0;
  for (const VoiceCandidates& voice : voices)
    seconds += voice.seconds;
  std::printf("%zu voices, %.2f s in all (trimmed sources)\n", voices.size(), seconds);
  for (const Device& device : Devices()) {
    if (device.symbol != "eVOX10" && device.symbol != "eVOX21")
      continue;
    const DeviceFit fit = SolveForDevice(project, voices, device.offset, device.size);
    if (!fit.solution) {
      std::printf("%s: nothing fits (cheapest %lld bytes, budget %lld)\n", device.symbol.c_str(),
                  static_cast<long long>(fit.cheapest_bytes), static_cast<long long>(fit.budget));
      continue;
    }
    std::printf("%s: fit smallest Q %.2f, mean Q %.2f, %lld of %lld bytes used\n",
                device.symbol.c_str(), fit.solution->min_q, fit.solution->mean_q,
                static_cast<long long>(fit.usage), static_cast<long long>(device.size));
    if (fit.uniform) {
      const FitCandidate& setting = voices[0].candidates[fit.uniform->chosen[0]];
      std::printf(
          "%s: best uniform (%d Hz, %s) smallest Q %.2f, mean Q %.2f; gain %.2f smallest, "
          "%.2f mean\n",
          device.symbol.c_str(), setting.rate_hz,
          std::string(project.TypeText(setting.kind)).c_str(), fit.uniform->min_q,
          fit.uniform->mean_q, fit.solution->min_q - fit.uniform->min_q,
          fit.solution->mean_q - fit.uniform->mean_q);
    } else {
      std::printf("%s: no uniform setting fits\n", device.symbol.c_str());
    }
    for (std::size_t v = 0; v < voices.size(); ++v) {
      const FitCandidate& chosen = voices[v].candidates[fit.solution->chosen[v]];
      std::printf("  %s %5d Hz %-11s %6lld bytes Q %4.2f\n", kVoices[v], chosen.rate_hz,
                  std::string(project.TypeText(chosen.kind)).c_str(),
                  static_cast<long long>(chosen.bytes), chosen.q);
    }
  }
  if (std::getenv("FIT_BENCH_TABLE") != nullptr) {
    for (std::size_t v = 0; v < voices.size(); ++v)
      for (const FitCandidate& c : voices[v].candidates)
        std::printf("table %s %.4f %d %s %.4f\n", kVoices[v], voices[v].seconds, c.rate_hz,
                    std::string(project.TypeText(c.kind)).c_str(), c.q);
  }
  std::fflush(stdout);
}

// One fit on eVOX10: measure (converting and rendering everything) and solve.
void FitCold(benchmark::State& state) {
  const VoiceProject project = BenchProject();
  // Taken before the loop, so the device lookups are not timed. The catalogue must have at least
  // one entry.
  const Device device = Devices().front();
  for (auto _ : state) {
    // Each iteration gets a new folder and cache object, or the second fit would already find the
    // Q values of the first. Creating and deleting them happens with the clock stopped, leaving
    // the measure and the solve as the timed work.
    state.PauseTiming();
    const std::string folder = FreshCacheFolder();
    const QualityCache cache(folder);
    state.ResumeTiming();
    const std::vector<VoiceCandidates> voices = Measure(project, &cache);
    benchmark::DoNotOptimize(SolveForDevice(project, voices, device.offset, device.size));
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}
// The count is fixed because each iteration converts and renders every voice again; the library
// would otherwise choose it by running time.
BENCHMARK(FitCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same fit with every Q in the cache.
void FitWarm(benchmark::State& state) {
  const VoiceProject project = BenchProject();
  const Device device = Devices().front();
  const std::string folder = FreshCacheFolder();
  const QualityCache cache(folder);
  // Fills the cache before the timed loop; the result is dropped, as only the stored Q values
  // matter here. Without this call the first iteration would be a cold one.
  Measure(project, &cache);
  for (auto _ : state) {
    const std::vector<VoiceCandidates> voices = Measure(project, &cache);
    benchmark::DoNotOptimize(SolveForDevice(project, voices, device.offset, device.size));
  }
  fs::remove_all(folder);
}
BENCHMARK(FitWarm)->Unit(benchmark::kMillisecond);

// The smallest-chip search: one measure, a solve for every device of the catalogue.
void SearchAllDevices(const VoiceProject& project, const QualityCache& cache) {
  const std::vector<VoiceCandidates> voices = Measure(project, &cache);
  for (const Device& device : Devices())
    benchmark::DoNotOptimize(SolveForDevice(project, voices, device.offset, device.size));
}

void SmallestChipSearchCold(benchmark::State& state) {
  const VoiceProject project = BenchProject();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = FreshCacheFolder();
    const QualityCache cache(folder);
    state.ResumeTiming();
    SearchAllDevices(project, cache);
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}
BENCHMARK(SmallestChipSearchCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void SmallestChipSearchWarm(benchmark::State& state) {
  const VoiceProject project = BenchProject();
  const std::string folder = FreshCacheFolder();
  const QualityCache cache(folder);
  // As in FitWarm, the untimed measure stores every Q first, so the loop times cache reads, device
  // lookups and solves.
  Measure(project, &cache);
  for (auto _ : state)
    SearchAllDevices(project, cache);
  fs::remove_all(folder);
}
BENCHMARK(SmallestChipSearchWarm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace workbench

int main(int argc, char** argv) {
  // Runs before the library sees the arguments, so the table is printed even when a filter selects
  // no benchmark.
  workbench::PrintQualityTable();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
