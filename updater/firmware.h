// The box firmware release the updater carries: an enciphered image of the box's application
// area, deciphered one 16-byte record at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cipher/cipher.h"

namespace updater {

// The carried release, as the box reports it: major and minor byte (release 1.10 is 0x01 and
// 0x10, shown as "01.10"). The build takes both from the kit's FwVer setting.
inline constexpr int kReleaseMajor = KIT_FW_RELEASE_MAJOR;
inline constexpr int kReleaseMinor = KIT_FW_RELEASE_MINOR;
inline constexpr int kRelease = kReleaseMajor * 256 + kReleaseMinor;

// The image covers box addresses 0x2000 to 0x7FFF.
inline constexpr std::uint32_t kFirmwareBase = 0x2000;
inline constexpr std::size_t kFirmwareSize = 0x6000;
inline constexpr std::size_t kRecordSize = 16;

using FirmwareImage = std::span<const std::uint8_t, kFirmwareSize>;
using FirmwareRecord = std::array<std::uint8_t, kRecordSize>;

// The enciphered image built into this program: the kit's generated firmware of the carried
// release.
FirmwareImage CarriedFirmware();

// Deciphers the record at `offset` (a multiple of 16 below kFirmwareSize) of an enciphered
// image: its first 8 bytes at block position 2*offset + 8, its second 8 bytes at 2*offset + 16.
// The image itself is not changed. `context` must be prepared.
FirmwareRecord DecipherRecord(const cipher::CipherContext& context, FirmwareImage image,
                              std::size_t offset);

}  // namespace updater
