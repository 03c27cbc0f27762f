// The writer box application firmware that Update carries: box addresses 0x2000 to 0x7FFF
// (24 KB) in 16-byte records. Plain layout, image offsets (box address - 0x2000):
//   0x0000  identity record: "VOXBOX-APP" then 0xFF
//   0x0010  release record: major, minor (0x01, 0x10 for release 1.10), then 0xFF; the box
//           reports these two bytes as its application version
//   0x0020  application program up to 0x5DFF
//   0x5E00  0xFF up to the end (box addresses 0x7E00..0x7FFF, which Update never erases)
// Stored enciphered: the record at offset a has its first 8 bytes enciphered at block position
// 2a + 8 and its second 8 bytes at 2a + 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "block_cipher.h"
#include "kitdata/firmware_image.h"

namespace kitdata {

inline constexpr std::size_t kFirmwareRecordSize = 16;
inline constexpr std::size_t kFirmwareProgramEnd = 0x5E00;

std::vector<std::uint8_t> BuildFirmwarePlain(std::uint8_t major, std::uint8_t minor);
std::vector<std::uint8_t> EncipherFirmware(const std::vector<std::uint8_t>& plain,
                                           const BlockEncipher& encipher);

}  // namespace kitdata
