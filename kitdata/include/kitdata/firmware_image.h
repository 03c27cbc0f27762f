// The writer box application firmware that Update carries (generated at build time by kitgen
// for the release KIT_FW_VER names): 24 KB for box addresses 0x2000 to 0x7FFF, stored enciphered.
// The 16-byte record at image offset a holds box addresses 0x2000 + a onward; its first 8 bytes
// decipher with decipher_block at block position 2a + 8, its second 8 bytes at 2a + 16.
// Deciphered, bytes 0x10 and 0x11 hold the release's major and minor number (0x01, 0x10 for
// release 1.10), which is what a box running this firmware reports as its version.
// Link the CMake target kit_firmware; the raw image file is the target's KIT_FW_IMAGE_FILE.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kitdata {

inline constexpr std::uint32_t kFirmwareImageBoxStart = 0x2000;
inline constexpr std::size_t kFirmwareImageSize = 0x6000;
inline constexpr std::size_t kFirmwareImageVersionOffset = 0x10;

extern const std::uint8_t kFirmwareImage[kFirmwareImageSize];

}  // namespace kitdata
