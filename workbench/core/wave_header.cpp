#include "core/wave_header.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace workbench {
namespace {

constexpr size_t kHeaderSize = 44;

struct Header {
  std::array<unsigned char, kHeaderSize> bytes{};
  size_t length = 0;
};

Header ReadHeader(const std::string& path) {
  Header header;
  // Only plain files: a FIFO or device chosen by mistake would block the read.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return header;
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return header;
  stream.read(reinterpret_cast<char*>(header.bytes.data()), kHeaderSize);
  header.length = static_cast<size_t>(std::max<std::streamsize>(0, stream.gcount()));
  return header;
}

bool BytesAre(const Header& header, size_t offset, const char* expected) {
  size_t length = std::strlen(expected);
  if (offset + length > header.length) return false;
  return std::memcmp(header.bytes.data() + offset, expected, length) == 0;
}

bool ByteIs(const Header& header, size_t offset, unsigned char expected) {
  return offset < header.length && header.bytes[offset] == expected;
}

uint32_t LittleEndian32(const Header& header, size_t offset) {
  if (offset + 4 > header.length) return 0;
  const unsigned char* bytes = header.bytes.data() + offset;
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

}  // namespace

WaveInfo ReadWaveInfo(const std::string& path) {
  const Header header = ReadHeader(path);
  WaveInfo info;
  info.header_mismatches += !BytesAre(header, 0, "RIFF");
  info.header_mismatches += !BytesAre(header, 8, "WAVE");
  info.header_mismatches += !BytesAre(header, 12, "fmt ");
  info.header_mismatches += !ByteIs(header, 20, 1);
  info.header_mismatches += !ByteIs(header, 22, 1);
  info.header_mismatches += !ByteIs(header, 34, 8);
  info.header_mismatches += !ByteIs(header, 35, 0);
  info.sample_rate = LittleEndian32(header, 24);
  info.data_size = LittleEndian32(header, 40);
  return info;
}

}  // namespace workbench
