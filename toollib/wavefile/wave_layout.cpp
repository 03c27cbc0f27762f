/*
 * Finds the format and the sample position of a WAV file by stepping from chunk header to chunk
 * header, without reading the samples. The FILE overload wraps seeking and reading in a ReadAt and
 * hands over to the general walk, whose WaveLayout the two voice checks then judge. A failed read
 * is not reported apart: it leaves fields at their defaults, so the has_ flags must be looked at
 * before the values.
 */
#include "wavefile/wave_layout.h"

#include <array>
#include <climits>
#include <cstring>

namespace wavefile {
namespace {

// "RIFF", a 4-byte size and "WAVE" come before the first chunk.
constexpr uint64_t kFirstChunk = 12;
constexpr size_t kChunkHeader = 8;
constexpr size_t kPlainFormat = 16;
constexpr size_t kExtensibleFormat = 40;
// Bytes 2 to 15 of every standard sub-format GUID; bytes 0 and 1 hold the tag.
constexpr std::array<uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// Widened before the shifts, since a byte of 0x80 or more shifted by 24 does not fit a signed int.
uint32_t Le32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

void TakeFormat(const ReadAt& read, uint64_t body, uint32_t size, WaveLayout& layout) {
  std::array<uint8_t, kExtensibleFormat> bytes{};
  // Sizes 16 to 39 read just the plain 16 bytes, so an extensible tag in such a chunk stays
  // 0xFFFE. A smaller or unreadable chunk leaves has_format false, and a later "fmt " can still be
  // taken.
  size_t wanted = size >= kExtensibleFormat ? kExtensibleFormat : kPlainFormat;
  if (size < kPlainFormat || read(body, bytes.data(), wanted) != wanted)
    return;
  layout.has_format = true;
  layout.format_tag = Le16(&bytes[0]);
  layout.channels = Le16(&bytes[2]);
  layout.sample_rate = Le32(&bytes[4]);
  layout.bits_per_sample = Le16(&bytes[14]);
  if (layout.format_tag == kFormatExtensible && wanted == kExtensibleFormat &&
      std::memcmp(&bytes[26], kSubFormatTail.data(), kSubFormatTail.size()) == 0) {
    layout.format_tag = Le16(&bytes[24]);
  }
}

}  // namespace

WaveLayout ReadWaveLayout(const ReadAt& read, uint64_t file_size) {
  WaveLayout layout;
  std::array<uint8_t, kFirstChunk> start{};
  size_t got = read(0, start.data(), start.size());
  layout.riff = got >= 4 && std::memcmp(start.data(), "RIFF", 4) == 0;
  layout.wave = got >= 12 && std::memcmp(&start[8], "WAVE", 4) == 0;
  // Each step moves at least 8 bytes on, so the walk ends at the end of the file.
  for (uint64_t offset = kFirstChunk; offset + kChunkHeader <= file_size;) {
    std::array<uint8_t, kChunkHeader> header{};
    if (read(offset, header.data(), header.size()) != header.size())
      break;
    uint32_t size = Le32(&header[4]);
    uint64_t body = offset + kChunkHeader;
    if (!layout.has_format && std::memcmp(header.data(), "fmt ", 4) == 0) {
      TakeFormat(read, body, size, layout);
    } else if (!layout.has_data && std::memcmp(header.data(), "data", 4) == 0) {
      layout.has_data = true;
      layout.data_offset = body;
      layout.data_size = size;
      // Subtracting cannot wrap, because the loop condition ensures body <= file_size. With 49
      // bytes and body 44, a size of 5 fits and 6 does not.
      layout.data_within_file = size <= file_size - body;
    }
    if (layout.has_format && layout.has_data)
      break;
    // The sum is 64-bit, so a size of 0xFFFFFFFF does not wrap. A chunk at 12 with size 3 has its
    // body at 20 and its successor at 24.
    offset = body + size + (size & 1u);
  }
  return layout;
}

WaveLayout ReadWaveLayout(std::FILE* file) {
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0)
    return {};
  long end = std::ftell(file);
  if (end < 0)
    return {};
  ReadAt read = [file](uint64_t offset, void* buffer, size_t size) -> size_t {
    // An offset that fseek's long cannot hold counts as nothing read, which ends the walk.
    if (offset > static_cast<uint64_t>(LONG_MAX) ||
        std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
      return 0;
    }
    return std::fread(buffer, 1, size, file);
  };
  return ReadWaveLayout(read, static_cast<uint64_t>(end));
}

}  // namespace wavefile

namespace wavefile {

bool IsVoiceWave(const WaveLayout& layout) {
  return layout.riff && layout.has_format && layout.channels == 1 && layout.bits_per_sample == 8 &&
         layout.has_data && layout.data_size <= static_cast<uint32_t>(INT32_MAX);
}

bool IsCompleteVoiceWave(const WaveLayout& layout) {
  return IsVoiceWave(layout) && layout.data_within_file;
}

}  // namespace wavefile
