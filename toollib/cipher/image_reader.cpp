#include <algorithm>
#include <cstring>

#include "block_step.h"
#include "cipher/cipher.h"

namespace cipher {
namespace {

// Plain stretches are copied in pieces of at most this size; enciphered blocks are fetched
// in runs of the same size so each block costs one DES operation and no extra read call.
constexpr std::size_t kPieceSize = 1024;

// Where a read stands: bytes delivered so far, bytes still asked for, ROM address of the next.
struct ReadProgress {
  std::uint8_t* destination;
  std::size_t delivered;
  std::size_t remaining;
  std::int64_t p;

  void Advance(std::size_t count) {
    delivered += count;
    remaining -= count;
    p += static_cast<std::int64_t>(count);
  }
};

// Copies up to n plain bytes; false when fewer arrived (end of file).
bool ReadPlain(ReadProgress& progress, std::size_t n, std::FILE* file) {
  std::size_t got = std::fread(progress.destination + progress.delivered, 1, n, file);
  progress.Advance(got);
  return got == n;
}

}  // namespace

std::size_t read_image_bytes(const CipherContext& context, std::uint8_t* destination,
                             std::size_t count, std::FILE* file, std::int32_t base,
                             std::int32_t start, std::int32_t end, std::int32_t* started_at) {
  long file_position = std::ftell(file);
  // 64-bit arithmetic: hostile bases and bounds must not overflow.
  std::int64_t p = static_cast<std::int64_t>(file_position < 0 ? 0 : file_position) - base;
  if (started_at != nullptr)
    *started_at = static_cast<std::int32_t>(p);
  if (file_position < 0)
    return 0;
  if (!context.prepared)
    return 0;
  if ((static_cast<std::int64_t>(end) - start) % 8 != 0)
    return 0;

  ReadProgress progress{destination, 0, count, p};
  while (progress.remaining > 0 && progress.p < start) {
    std::int64_t before_region = start - progress.p;
    std::size_t n = std::min(progress.remaining, kPieceSize);
    if (before_region < static_cast<std::int64_t>(n))
      n = static_cast<std::size_t>(before_region);
    if (!ReadPlain(progress, n, file))
      return progress.delivered;
  }

  while (progress.remaining > 7 && progress.p >= start && progress.p < end) {
    std::int64_t blocks_to_end = (end - progress.p + 7) / 8;
    std::size_t blocks = std::min(progress.remaining / 8, kPieceSize / 8);
    if (blocks_to_end < static_cast<std::int64_t>(blocks))
      blocks = static_cast<std::size_t>(blocks_to_end);
    std::size_t wanted = blocks * 8;
    // The run is read straight into the destination and deciphered there, block by block.
    std::uint8_t* run = destination + progress.delivered;
    std::size_t got = std::fread(run, 1, wanted, file);
    std::size_t whole = got / 8;
    for (std::size_t b = 0; b < whole; ++b) {
      detail::DecipherPrepared(context, run + 8 * b, run + 8 * b,
                               static_cast<std::int32_t>(progress.p + 8));
      progress.Advance(8);
    }
    if (got == wanted)
      continue;
    std::size_t tail = got % 8;
    if (tail > 0) {
      // A block cut short by the end of file: the missing bytes read as erased (0xFF).
      std::uint8_t block[8];
      std::uint8_t plain[8];
      std::memset(block, 0xFF, sizeof block);
      std::memcpy(block, run + 8 * whole, tail);
      decipher_block(context, block, plain, static_cast<std::int32_t>(progress.p + 8));
      std::memcpy(run + 8 * whole, plain, tail);
      progress.Advance(tail);
    }
    return progress.delivered;
  }

  while (progress.remaining > 0 && progress.p >= end) {
    if (!ReadPlain(progress, std::min(progress.remaining, kPieceSize), file))
      return progress.delivered;
  }
  return progress.delivered;
}

}  // namespace cipher
