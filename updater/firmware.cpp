#include "firmware.h"

#include <algorithm>
#include <cstdint>

#include "cipher/cipher.h"

namespace updater {
namespace {

constexpr std::size_t kBlockSize = 8;

void DecipherHalf(const cipher::CipherContext& context, FirmwareImage image, std::size_t offset,
                  std::int32_t position, std::uint8_t* plain) {
  // Deciphering scrambles its input block, so it works on a copy of the stored bytes.
  std::array<std::uint8_t, kBlockSize> scratch{};
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), kBlockSize, scratch.begin());
  cipher::decipher_block(context, scratch.data(), plain, position);
}

}  // namespace

FirmwareRecord DecipherRecord(const cipher::CipherContext& context, FirmwareImage image,
                              std::size_t offset) {
  FirmwareRecord record{};
  const auto position = static_cast<std::int32_t>(2 * offset);
  DecipherHalf(context, image, offset, position + 8, record.data());
  DecipherHalf(context, image, offset + kBlockSize, position + 16, record.data() + kBlockSize);
  return record;
}

}  // namespace updater
