#include "firmware_image.h"

#include <algorithm>
#include <cstring>

namespace kitdata {

std::vector<std::uint8_t> BuildFirmwarePlain(std::uint8_t major, std::uint8_t minor) {
  std::vector<std::uint8_t> image(kFirmwareImageSize, 0xFF);
  static constexpr char kIdentity[] = "VOXBOX-APP";
  std::memcpy(image.data(), kIdentity, sizeof kIdentity - 1);
  image[kFirmwareImageVersionOffset] = major;
  image[kFirmwareImageVersionOffset + 1] = minor;
  // A stand-in for the application code: a deterministic byte stream that never leaves a
  // whole record erased, so a skipped record shows in a read-back.
  std::uint32_t state = 0x2545F491u ^ (static_cast<std::uint32_t>(major) << 8 | minor);
  for (size_t i = 0x20; i < kFirmwareProgramEnd; ++i) {
    state = state * 1664525u + 1013904223u;
    image[i] = static_cast<std::uint8_t>(state >> 24);
  }
  return image;
}

std::vector<std::uint8_t> EncipherFirmware(const std::vector<std::uint8_t>& plain,
                                           const BlockEncipher& encipher) {
  std::vector<std::uint8_t> stored(plain.size());
  for (size_t a = 0; a + kFirmwareRecordSize <= plain.size(); a += kFirmwareRecordSize) {
    const auto position = static_cast<std::int32_t>(2 * a);
    encipher(plain.data() + a, stored.data() + a, position + 8);
    encipher(plain.data() + a + 8, stored.data() + a + 8, position + 16);
  }
  return stored;
}

}  // namespace kitdata
