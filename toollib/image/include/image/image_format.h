// The OTP image (DAT file) format: the 32-byte ImageHeader, the system-information block at
// ROM address 0, and the 16-bit image checksum. Shared by voxgen, voxchk, voxwriter and the
// kit-data generator.
//
// File layout (little-endian):
//   offset 0   4 bytes  magic "_Nzz"
//          4   2        reserved
//          6   2        image_base   signed 16-bit: file offset of ROM address 0
//          8   4        cipher_start signed 32-bit ROM address, first enciphered byte
//         12   4        cipher_end   signed 32-bit ROM address, end of region (exclusive)
//         16  16        reserved
//         32  image_base-32  header text: 2-byte pairs; a pair with a 0xFF byte is filler.
//                       Begins with the chip family code ("_Nzz10", ..., "_Nzz341").
//   image_base ...      ROM image, ROM address 0 upward. A file that ends early reads as
//                       0xFF (erased) up to the ROM size.
//
// System-information block at ROM address 0, length L = 2 * (word0 & 0x3FFF) bytes:
//   word0 (ROM 0..1)    length in 16-bit words in bits 0..13
//   L = 16 level I, L = 44 level II, else unknown level (-1)
//   ROM L-14..L-12      level II only: 0xF0, F, ~F define a frequency adjustment of F/10 MHz
//   ROM L-2..L-1        the image checksum, stored plain, little-endian
// The enciphered region [cipher_start, cipher_end) must be a whole number of 8-byte blocks and
// lie at or above L rounded up to 8; it is read through cipher::read_image_bytes.
//
// Checksum over ROM size R: 16-bit sum starting at 0x159D of ROM bytes 0..5 and L..R-1
// (missing bytes count 0xFF, but none are added when R > 0xFFFFFE); stored as 65536 - sum.
//
// All functions take an open binary FILE* and report failure through their result; none prints
// or ends the process.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cipher/cipher.h"

namespace image {

inline constexpr int kImageHeaderSize = 32;
inline constexpr std::array<std::uint8_t, 4> kImageMagic{'_', 'N', 'z', 'z'};
inline constexpr std::uint16_t kLevelOneLength = 16;
inline constexpr std::uint16_t kLevelTwoLength = 44;
inline constexpr std::uint8_t kFrequencyMarker = 0xF0;
inline constexpr std::uint16_t kChecksumSeed = 0x159D;
// Bytes of ROM at or above which the missing tail of a short file is not counted as 0xFF.
inline constexpr std::int32_t kLargestPaddedRom = 0xFFFFFE;

struct ImageHeader {
  std::array<std::uint8_t, 4> magic = kImageMagic;
  std::uint16_t reserved = 0;
  std::int16_t image_base = kImageHeaderSize;
  std::int32_t cipher_start = 0;
  std::int32_t cipher_end = 0;
  std::array<std::uint8_t, 16> reserved_tail{};
};

std::array<std::uint8_t, kImageHeaderSize> EncodeImageHeader(const ImageHeader& header);
ImageHeader DecodeImageHeader(const std::uint8_t* bytes);

// Magic "_Nzz" (case matters), (cipher_end - cipher_start) a multiple of 8, and image_base not
// negative (a negative base would put ROM address 0 before the file's start).
bool ImageHeaderValid(const ImageHeader& header);

// Seeks to offset 0, reads 32 bytes and validates them; on success leaves the file at
// image_base. Returns false for a short header or an invalid one (header is filled when 32
// bytes could be read).
bool ReadImageHeader(std::FILE* file, ImageHeader& header);

// The header text as plain bytes: from offset kImageHeaderSize up to `limit` bytes, the first
// zero byte or the end of the file, whichever comes first. The header itself is not validated
// (a reader may name the family of a file the checker would reject). Empty when nothing can be
// read.
std::string ReadHeaderText(std::FILE* file, std::size_t limit);

struct SysInfoSummary {
  std::int16_t level = -1;     // 1, 2, or -1 for an unknown length
  std::uint16_t checksum = 0;  // the computed image checksum
  std::uint16_t length = 0;    // L
  std::uint8_t freq_defined = 0;
  std::int32_t freq_hz = 0;  // F * 100000 when freq_defined
};

// How the checksum scan begins at ROM address L. The checker first asks only for (L & 7)
// bytes so that its later reads start at multiples of 8; with a well-placed region both add
// the same bytes.
enum class FirstReadAfterLength { kWhole, kAlignToBlock };

// Examines the system-information block and computes the checksum over ROM size rom_size
// (ROM bytes at addresses below it). The file is read through the cipher reader with context,
// which must be prepared. Leaves the file at image_base.
SysInfoSummary ExamineImage(const cipher::CipherContext& context, std::FILE* file,
                            const ImageHeader& header, std::int32_t rom_size,
                            FirstReadAfterLength first_read);

// Writes checksum little-endian, plain, at file offset image_base + length - 2 and flushes.
// False when that offset is negative or the write fails. Leaves the file position there.
bool StoreChecksum(std::FILE* file, const ImageHeader& header, std::uint16_t length,
                   std::uint16_t checksum);

// The checksum stored at file offset image_base + length - 2, read directly; 0xFFFF when the
// two bytes cannot be read.
std::uint16_t ReadStoredChecksum(std::FILE* file, const ImageHeader& header, std::uint16_t length);

// A system-information block of the given length (even, 4..0x7FFE): word0, and for a level II
// block with frequency_tenths_mhz in 0..255 the frequency bytes; the rest zero, checksum 0.
std::vector<std::uint8_t> BuildSysInfoBlock(std::uint16_t length, int frequency_tenths_mhz = -1);

}  // namespace image
