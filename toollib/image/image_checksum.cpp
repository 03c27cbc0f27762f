#include <algorithm>

#include "cipher/cipher.h"
#include "image/image_format.h"

namespace image {
namespace {

constexpr std::int64_t kPieceSize = 1024;

// Seeks to a ROM address; false when it lies before the file's start.
bool SeekRom(std::FILE* file, const ImageHeader& header, std::int64_t rom_address) {
  std::int64_t offset = header.image_base + rom_address;
  if (offset < 0)
    return false;
  // Seeking past the end of the file succeeds, so a short image is noticed only by the reads.
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

std::size_t ReadRom(const cipher::CipherContext& context, std::FILE* file,
                    const ImageHeader& header, std::uint8_t* destination, std::size_t count) {
  return cipher::read_image_bytes(context, destination, count, file, header.image_base,
                                  header.cipher_start, header.cipher_end);
}

// Eight ROM bytes from rom_address; bytes that cannot be read count as erased (0xFF).
std::array<std::uint8_t, 8> ReadEight(const cipher::CipherContext& context, std::FILE* file,
                                      const ImageHeader& header, std::int64_t rom_address) {
  std::array<std::uint8_t, 8> bytes;
  bytes.fill(0xFF);
  if (SeekRom(file, header, rom_address))
    ReadRom(context, file, header, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

SysInfoSummary ExamineImage(const cipher::CipherContext& context, std::FILE* file,
                            const ImageHeader& header, std::int32_t rom_size,
                            FirstReadAfterLength first_read) {
  SysInfoSummary summary;
  std::array<std::uint8_t, 8> first = ReadEight(context, file, header, 0);
  summary.length = static_cast<std::uint16_t>(2 * ((first[0] | first[1] << 8) & 0x3FFF));
  std::int64_t length = summary.length;
  if (length == kLevelOneLength)
    summary.level = 1;
  else if (length == kLevelTwoLength)
    summary.level = 2;

  std::array<std::uint8_t, 8> frequency = ReadEight(context, file, header, length - 14);
  if (summary.level == 2 && frequency[0] == kFrequencyMarker &&
      frequency[1] == static_cast<std::uint8_t>(~frequency[2])) {
    summary.freq_defined = 1;
    summary.freq_hz = frequency[1] * 100000;
  }

  first = ReadEight(context, file, header, 0);
  std::uint16_t sum = kChecksumSeed;
  for (int i = 0; i < 6; ++i)
    sum = static_cast<std::uint16_t>(sum + first[static_cast<std::size_t>(i)]);

  std::int64_t p = length;
  if (SeekRom(file, header, p)) {
    std::uint8_t piece[kPieceSize];
    bool first_piece = true;
    for (;;) {
      std::int64_t n = std::min<std::int64_t>(kPieceSize, rom_size - p);
      if (n <= 0)
        break;
      std::int64_t misalignment = length & 7;
      if (first_piece && first_read == FirstReadAfterLength::kAlignToBlock && misalignment != 0 &&
          misalignment < n)
        n = misalignment;
      first_piece = false;
      std::size_t got = ReadRom(context, file, header, piece, static_cast<std::size_t>(n));
      if (got == 0)
        break;
      for (std::size_t i = 0; i < got; ++i)
        sum = static_cast<std::uint16_t>(sum + piece[i]);
      p += static_cast<std::int64_t>(got);
    }
  }
  if (rom_size <= kLargestPaddedRom && p < rom_size)
    sum = static_cast<std::uint16_t>(sum + ((rom_size - p) % 65536) * 0xFF);

  summary.checksum = static_cast<std::uint16_t>(65536 - sum);
  std::fseek(file, header.image_base, SEEK_SET);
  return summary;
}

bool StoreChecksum(std::FILE* file, const ImageHeader& header, std::uint16_t length,
                   std::uint16_t checksum) {
  if (!SeekRom(file, header, static_cast<std::int64_t>(length) - 2))
    return false;
  // Low byte first, so 0x1234 is stored as 34 12.
  std::uint8_t bytes[2] = {static_cast<std::uint8_t>(checksum),
                           static_cast<std::uint8_t>(checksum >> 8)};
  if (std::fwrite(bytes, 1, 2, file) != 2)
    return false;
  // Flushed here so that a failed disk write is reported to the caller.
  return std::fflush(file) == 0;
}

// A failed read gives 0xFFFF, which looks the same as a stored 0xFFFF.
std::uint16_t ReadStoredChecksum(std::FILE* file, const ImageHeader& header, std::uint16_t length) {
  std::uint8_t bytes[2];
  if (!SeekRom(file, header, static_cast<std::int64_t>(length) - 2))
    return 0xFFFF;
  if (std::fread(bytes, 1, 2, file) != 2)
    return 0xFFFF;
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Builds a zeroed block that ExamineImage can read back; its checksum stays 0 until StoreChecksum
// fills it in. A length of 2048 puts 00 04 in front.
std::vector<std::uint8_t> BuildSysInfoBlock(std::uint16_t length, int frequency_tenths_mhz) {
  std::vector<std::uint8_t> block(length, 0);
  if (length < 2)
    return block;
  std::uint16_t word0 = static_cast<std::uint16_t>((length / 2) & 0x3FFF);
  block[0] = static_cast<std::uint8_t>(word0);
  block[1] = static_cast<std::uint8_t>(word0 >> 8);
  // A frequency outside 0 to 255, such as -1, leaves these bytes zero.
  if (length == kLevelTwoLength && frequency_tenths_mhz >= 0 && frequency_tenths_mhz <= 255) {
    block[length - 14] = kFrequencyMarker;
    block[length - 13] = static_cast<std::uint8_t>(frequency_tenths_mhz);
    block[length - 12] = static_cast<std::uint8_t>(~frequency_tenths_mhz);
  }
  return block;
}

}  // namespace image
