// Throughput of read_image_bytes over a 256 KiB enciphered region, beside raw nettle DES-ECB
// decryption with the same per-block key choice over the same bytes: the reader's own cost
// (reads, key choice, byte shuffle) must stay small against DES itself.
#include <benchmark/benchmark.h>
#include <nettle/des.h>

#include <cstdio>
#include <vector>

#include "cipher/cipher.h"

namespace {

constexpr std::int32_t kRegionSize = 256 * 1024;
constexpr std::int32_t kBase = 64;

// A fixed made-up key, equal on each call, so both benchmarks work with the same schedules. The
// multiplier 29 is odd, so the 256 table bytes all differ.
cipher::CipherKey BenchKey() {
  cipher::CipherKey key;
  for (std::size_t i = 0; i < key.table.size(); ++i)
    key.table[i] = static_cast<std::uint8_t>(i * 29 + 3);
  for (std::size_t j = 0; j < key.mask.size(); ++j)
    key.mask[j] = static_cast<std::uint8_t>(0x3C + j);
  return key;
}

const cipher::CipherContext& BenchContext() {
  static const cipher::CipherContext kContext = [] {
    cipher::CipherContext built;
    cipher::prepare_keys(built, BenchKey());
    return built;
  }();
  return kContext;
}

std::vector<std::uint8_t> EncipheredRegion() {
  std::vector<std::uint8_t> plain(kRegionSize), stored(kRegionSize);
  for (std::int32_t i = 0; i < kRegionSize; ++i)
    plain[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 13);
  for (std::int32_t a = 0; a < kRegionSize; a += 8)
    cipher::encipher_block(BenchContext(), plain.data() + a, stored.data() + a, a + 8);
  return stored;
}

void BmReadImageBytes(benchmark::State& state) {
  std::vector<std::uint8_t> stored = EncipheredRegion();
  std::FILE* file = std::tmpfile();
  std::vector<std::uint8_t> header(kBase, 0);
  std::fwrite(header.data(), 1, header.size(), file);
  std::fwrite(stored.data(), 1, stored.size(), file);
  std::fflush(file);
  std::vector<std::uint8_t> out(1024);
  for (auto _ : state) {
    std::fseek(file, kBase, SEEK_SET);
    std::size_t total = 0;
    while (std::size_t got = cipher::read_image_bytes(BenchContext(), out.data(), out.size(), file,
                                                      kBase, 0, kRegionSize))
      total += got;
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kRegionSize);
  std::fclose(file);
}
BENCHMARK(BmReadImageBytes);

void BmRawNettleDesEcb(benchmark::State& state) {
  std::vector<std::uint8_t> stored = EncipheredRegion();
  cipher::CipherKey key = BenchKey();
  des_ctx schedules[32];
  for (int i = 0; i < 32; ++i) {
    std::uint8_t des_key[8];
    for (int j = 0; j < 8; ++j)
      des_key[j] = key.table[8 * i + j] ^ key.mask[j];
    des_set_key(&schedules[i], des_key);
  }
  std::vector<std::uint8_t> out(kRegionSize);
  for (auto _ : state) {
    for (std::int32_t a = 0; a < kRegionSize; a += 8)
      des_decrypt(&schedules[cipher::key_index(a + 8)], 8, out.data() + a, stored.data() + a);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kRegionSize);
}
BENCHMARK(BmRawNettleDesEcb);

}  // namespace

BENCHMARK_MAIN();
