#include "cipher/cipher.h"

#include <algorithm>
#include <cstring>

namespace cipher {
namespace {

// Plain stretches are copied in pieces of at most this size; enciphered blocks are fetched
// in runs of the same size so each block costs one DES operation and no extra read call.
constexpr std::size_t kPieceSize = 1024;

// Reads up to n plain bytes; returns how many arrived.
std::size_t read_plain(std::uint8_t* destination, std::size_t n, std::FILE* file) {
  return std::fread(destination, 1, n, file);
}

}  // namespace

std::size_t read_image_bytes(std::uint8_t* destination, std::size_t count, std::FILE* file,
                             std::int32_t base, std::int32_t start, std::int32_t end,
                             std::int32_t* started_at) {
  long file_position = std::ftell(file);
  // 64-bit arithmetic: hostile bases and bounds must not overflow.
  std::int64_t p = static_cast<std::int64_t>(file_position < 0 ? 0 : file_position) - base;
  if (started_at != nullptr)
    *started_at = static_cast<std::int32_t>(p);
  if (file_position < 0)
    return 0;
  if (!keys_prepared())
    prepare_keys();
  if (!keys_prepared())
    return 0;
  if ((static_cast<std::int64_t>(end) - start) % 8 != 0)
    return 0;

  std::size_t remaining = count;
  std::size_t delivered = 0;

  while (remaining > 0 && p < start) {
    std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>({static_cast<std::int64_t>(std::min(remaining, kPieceSize)), start - p}));
    std::size_t got = read_plain(destination + delivered, n, file);
    delivered += got;
    p += static_cast<std::int64_t>(got);
    remaining -= got;
    if (got < n)
      return delivered;
  }

  std::uint8_t run[kPieceSize];
  while (remaining > 7 && p >= start && p < end) {
    std::int64_t blocks_to_end = (end - p + 7) / 8;
    std::size_t blocks = static_cast<std::size_t>(
        std::min<std::int64_t>({static_cast<std::int64_t>(remaining / 8), blocks_to_end,
                                static_cast<std::int64_t>(kPieceSize / 8)}));
    std::size_t wanted = blocks * 8;
    std::size_t got = std::fread(run, 1, wanted, file);
    std::size_t whole = got / 8;
    for (std::size_t b = 0; b < whole; ++b) {
      decipher_block(run + 8 * b, destination + delivered, static_cast<std::int32_t>(p + 8));
      delivered += 8;
      p += 8;
      remaining -= 8;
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
      decipher_block(block, plain, static_cast<std::int32_t>(p + 8));
      std::memcpy(destination + delivered, plain, tail);
      delivered += tail;
      p += static_cast<std::int64_t>(tail);
      remaining -= tail;
    }
    return delivered;
  }

  while (remaining > 0 && p >= end) {
    std::size_t n = std::min(remaining, kPieceSize);
    std::size_t got = read_plain(destination + delivered, n, file);
    delivered += got;
    p += static_cast<std::int64_t>(got);
    remaining -= got;
    if (got < n)
      return delivered;
  }
  return delivered;
}

}  // namespace cipher
