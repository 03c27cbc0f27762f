// The SNR column for a 500-voice project (voices of 1 to 3 s at 8 kHz) per compression: every
// voice read, rendered and measured, then the same list again with nothing changed (cache
// hits only). For comparison, the memory gauge's computation on a 500-item project, which the
// window runs on every edit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "chipsound/snr_table.h"
#include "core/voice_project.h"
#include "test_voices.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

constexpr int kVoiceCount = 500;

class VoiceFolder {
 public:
  VoiceFolder()
      : root_(fs::temp_directory_path() / ("chipsound_bench_" + std::to_string(::getpid()))) {
    fs::create_directories(root_);
    for (int i = 0; i < kVoiceCount; ++i) {
      const std::size_t samples = 8000 + static_cast<std::size_t>(i * 7919 % 16001);
      paths_.push_back((root_ / ("voice" + std::to_string(i) + ".wav")).string());
      testing::WriteVoiceFile(paths_.back(), testing::SpeechLikeVoice(samples, i));
      total_samples_ += static_cast<std::int64_t>(samples);
    }
  }
  ~VoiceFolder() { fs::remove_all(root_); }
  const std::vector<std::string>& Paths() const { return paths_; }
  std::int64_t TotalSamples() const { return total_samples_; }

 private:
  fs::path root_;
  std::vector<std::string> paths_;
  std::int64_t total_samples_ = 0;
};

std::unique_ptr<VoiceFolder> voices;

const VoiceFolder& Voices() {
  if (!voices)
    voices = std::make_unique<VoiceFolder>();
  return *voices;
}

std::vector<SnrRequest> Requests(ChipCompression compression, int search_states) {
  std::vector<SnrRequest> requests;
  for (const std::string& path : Voices().Paths())
    requests.push_back({path, {compression, search_states}});
  return requests;
}

// Every voice computed: a project opened, or its compression switched.
void SnrColumnCold(benchmark::State& state, ChipCompression compression, int search_states) {
  const std::vector<SnrRequest> requests = Requests(compression, search_states);
  for (auto _ : state) {
    SnrTable table;
    benchmark::DoNotOptimize(table.Measure(requests));
  }
  state.SetItemsProcessed(state.iterations() * Voices().TotalSamples());
  state.counters["voices"] = kVoiceCount;
}

// Nothing changed since the last fill: one stat per voice.
void SnrColumnUnchanged(benchmark::State& state) {
  const std::vector<SnrRequest> requests = Requests(ChipCompression::kAdpcm, 8);
  SnrTable table;
  table.Measure(requests);
  for (auto _ : state)
    benchmark::DoNotOptimize(table.Measure(requests));
  state.counters["voices"] = kVoiceCount;
}

// MemoryUsage and EvaluateMemory over 500 items, what the gauge computes on each edit.
void MemoryGaugeComputation(benchmark::State& state) {
  VoiceProject project;
  project.SetGroupCount(4);
  for (int i = 0; i < kVoiceCount; ++i) {
    VoiceItem item;
    item.name = "voice" + std::to_string(i) + ".wav";
    item.kind = VoiceKind::kCompressed;
    item.sample_rate = 8000;
    item.size = 4000 + i;
    item.path = "/voices/" + item.name;
    project.AddItem(item);
    project.AppendToGroup(static_cast<std::size_t>(i % 4), static_cast<std::size_t>(i));
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(EvaluateMemory(MemoryUsage(project, "600"), 1 << 22));
}

BENCHMARK_CAPTURE(SnrColumnCold, Pcm, ChipCompression::kPcm, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SnrColumnCold, AdpcmStandard, ChipCompression::kAdpcm, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SnrColumnCold, AdpcmBestQuality, ChipCompression::kAdpcm, 8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SnrColumnCold, Eq01, ChipCompression::kEq01, 0)->Unit(benchmark::kMillisecond);
BENCHMARK(SnrColumnUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryGaugeComputation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace workbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  workbench::voices.reset();
  return 0;
}
