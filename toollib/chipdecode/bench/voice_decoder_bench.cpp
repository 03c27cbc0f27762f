// Decoding speed per kind, in samples per second (items_per_second), one core. The goal is at
// least 50 M samples/s for every kind.
#include "chipdecode/voice_decoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

void DecodeKind(benchmark::State& state, chipdecode::VoiceKind kind) {
  const std::size_t samples = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> data(chipdecode::EncodedSize(kind, samples));
  std::mt19937 random(18);
  for (std::uint8_t& byte : data)
    byte = static_cast<std::uint8_t>(random());
  chipdecode::Eq01DecodeTable table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<std::uint8_t>(i * 8);
  std::vector<std::uint8_t> out(samples);
  for (auto _ : state) {
    benchmark::DoNotOptimize(chipdecode::DecodeVoice(kind, data, table, out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BmDecodeAdpcm(benchmark::State& state) { DecodeKind(state, chipdecode::VoiceKind::kAdpcm); }
void BmDecodeEq01(benchmark::State& state) { DecodeKind(state, chipdecode::VoiceKind::kEq01); }
void BmDecodePcm(benchmark::State& state) { DecodeKind(state, chipdecode::VoiceKind::kPcm); }

// One second of a 16 kHz voice, and a minute.
BENCHMARK(BmDecodeAdpcm)->Arg(16000)->Arg(960000);
BENCHMARK(BmDecodeEq01)->Arg(16000)->Arg(960000);
BENCHMARK(BmDecodePcm)->Arg(960000);

}  // namespace

BENCHMARK_MAIN();
