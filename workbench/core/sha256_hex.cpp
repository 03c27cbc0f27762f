/*
 * Feeds bytes to nettle's SHA-256 context and turns the finished digest into text, two characters
 * per byte.
 */
#include "core/sha256_hex.h"

#include <array>
#include <cstdint>

namespace workbench {

void Sha256Hex::Update(const void* bytes, std::size_t size) {
  sha256_update(&context_, size, static_cast<const std::uint8_t*>(bytes));
}

std::string Sha256Hex::Digest() {
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest;
  sha256_digest(&context_, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    // High four bits first, so the byte 0x3f becomes "3f" and leading zeros are kept.
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

std::string Sha256HexOf(std::string_view text) {
  Sha256Hex hasher;
  hasher.Update(text);
  return hasher.Digest();
}

}  // namespace workbench
