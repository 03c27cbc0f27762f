// ADPCM encoders: quality and speed of the search against the standard encoder.
//
// Usage: qv7gen_adpcm_bench [WAV ...] [--benchmark_...]
// First prints the SNR (decoded against source) of the standard encoder and of the search at a
// few state counts for each WAV file given (default: the kit's spoken samples in
// build/kit/samples) and for a music-like signal generated here; then times both encoders on
// one core (Google Benchmark, samples per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chipencode/adpcm_search.h"
#include "chipencode/encoders.h"
#include "tests/test_signals.h"
#include "wave.h"

namespace {

// Each entry adds a pair of columns to the table, and total_gain follows the same indexes.
constexpr int kStateCounts[] = {8, 16, 64};

struct Sound {
  std::string name;
  std::vector<uint8_t> samples;
};

// Succeeds only when the header is accepted and every sample it announces can be read; a file cut
// short fails even though samples was already resized.
bool ReadSamples(const std::string& path, std::vector<uint8_t>& samples) {
  qv7::WaveFile wave;
  qv7::WaveHeader header;
  qv7::SampleRateMemory rates;
  qv7::Diagnostics quiet;
  // The reader's messages are discarded, as main prints one of its own. Diagnostics does not own
  // its stream, so it is closed here, before the result is tested, to cover both outcomes.
  quiet.console = std::fopen("/dev/null", "w");
  int result = qv7::read_wave_header(wave, path, rates, quiet, header);
  std::fclose(quiet.console);
  if (result != qv7::kOk)
    return false;
  samples.resize(static_cast<size_t>(header.sample_count));
  return wave.Read(samples.data(), samples.size()) == samples.size();
}

// Samples are unsigned with silence at 128, so that offset is removed first. Both sums run over
// the same samples, so no division by their count is needed: a signal of 1000000 against an error
// of 1000 gives 30 dB.
double SnrDb(const std::vector<uint8_t>& samples, const std::vector<uint8_t>& codes) {
  double signal = 0;
  for (uint8_t sample : samples)
    signal += (sample - 128.0) * (sample - 128.0);
  auto noise = static_cast<double>(chipencode::AdpcmSquaredError(samples, codes));
  // A perfect decoding has zero error; the floor of 1 keeps the division finite.
  return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

// Needs at least one sound, because the last row divides by their number; main ensures this by
// always adding the generated signal.
void PrintQuality(const std::vector<Sound>& sounds) {
  std::printf("%-14s %8s %9s", "sound", "samples", "standard");
  for (int states : kStateCounts)
    std::printf("  search%-4d gain", states);
  std::printf("   (SNR in dB, decoded vs source)\n");
  std::vector<double> total_gain(std::size(kStateCounts), 0.0);
  for (const Sound& sound : sounds) {
    // A state count of 0 selects the standard encoder, the baseline for each gain in the row.
    double standard = SnrDb(sound.samples, chipencode::EncodeAdpcmCodes(sound.samples, 0));
    std::printf("%-14s %8zu %9.2f", sound.name.c_str(), sound.samples.size(), standard);
    for (size_t i = 0; i < std::size(kStateCounts); ++i) {
      double searched =
          SnrDb(sound.samples, chipencode::EncodeAdpcmCodes(sound.samples, kStateCounts[i]));
      total_gain[i] += searched - standard;
      std::printf("  %10.2f %5.2f", searched, searched - standard);
    }
    std::printf("\n");
  }
  std::printf("%-14s %8s %9s", "average gain", "", "");
  // The mean of the differences in dB, in which a short sound weighs as much as a long one: gains
  // of 1.0 and 3.0 give 2.0.
  for (double gain : total_gain)
    std::printf("  %10s %5.2f", "", gain / static_cast<double>(sounds.size()));
  std::printf("\n\n");
}

// Built once, on the first call, which each benchmark makes ahead of its timed loop.
const std::vector<uint8_t>& TimedSignal() {
  static const std::vector<uint8_t> kSignal = qv7::test::SpeechLikeSignal(160000);
  return kSignal;
}

void BmStandardEncoder(benchmark::State& state) {
  const std::vector<uint8_t>& samples = TimedSignal();
  for (auto _ : state) {
    // A fresh encoder for each pass, so that all passes start from the same state and do the same
    // work.
    chipencode::AdpcmEncoder encoder;
    unsigned sum = 0;
    for (uint8_t sample : samples)
      sum += encoder.Encode(sample);
    // Using the sum keeps the compiler from removing the encoding as dead code.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BmStandardEncoder)->Unit(benchmark::kMillisecond);

void BmSearchEncoder(benchmark::State& state) {
  const std::vector<uint8_t>& samples = TimedSignal();
  std::vector<uint8_t> codes;
  // Reserved outside the loop, and clear() keeps the capacity, so growing the vector stays out of
  // the timing.
  codes.reserve(samples.size());
  for (auto _ : state) {
    codes.clear();
    chipencode::AdpcmSearchEncoder search(static_cast<int>(state.range(0)));
    search.Encode(samples, codes);
    search.Finish(codes);
    benchmark::DoNotOptimize(codes.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
// The same counts as kStateCounts, so that speed and quality can be read side by side; change both
// together.
BENCHMARK(BmSearchEncoder)->Arg(8)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// "Best quality" for a voice at 8000 Hz: the search with its noise shaped, analysis included.
void BmShapedSearch(benchmark::State& state) {
  const std::vector<uint8_t>& samples = TimedSignal();
  // Unlike the loop above, this also times the allocation of the returned vector.
  for (auto _ : state)
    benchmark::DoNotOptimize(chipencode::EncodeAdpcmCodes(samples, 8, 8000).data());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BmShapedSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  // The library expects the program name first. Arguments starting with "--benchmark" follow it,
  // and everything else is taken as a WAV path.
  std::vector<char*> benchmark_arguments = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("--benchmark", 0) == 0)
      benchmark_arguments.push_back(argv[i]);
    else
      paths.push_back(argument);
  }
  std::filesystem::path samples_folder = std::filesystem::path(KIT_DIR) / "samples";
  if (paths.empty() && std::filesystem::is_directory(samples_folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(samples_folder)) {
      // The match is case-sensitive, so ".WAV" is passed over.
      if (entry.path().extension() == ".wav")
        paths.push_back(entry.path().string());
    }
    // Directory iteration has no defined order; sorting keeps the rows comparable between runs.
    std::sort(paths.begin(), paths.end());
  }
  std::vector<Sound> sounds;
  for (const std::string& path : paths) {
    Sound sound{std::filesystem::path(path).stem().string(), {}};
    // One unreadable file ends the program before the table or any timing.
    if (!ReadSamples(path, sound.samples)) {
      std::fprintf(stderr, "%s: not an 8-bit mono WAV file\n", path.c_str());
      return 1;
    }
    sounds.push_back(std::move(sound));
  }
  sounds.push_back({"music (gen.)", qv7::test::MusicLikeSignal(160000)});
  PrintQuality(sounds);

  int count = static_cast<int>(benchmark_arguments.size());
  benchmark::Initialize(&count, benchmark_arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
