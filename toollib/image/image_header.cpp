/*
 * Converts the 32-byte image header between its struct and its file bytes, validates it, and reads
 * it or the text after it from an open file. Fields are placed byte by byte with shifts, so the
 * file layout depends neither on the host's byte order nor on struct padding. ReadImageHeader
 * decodes before it validates, and moves on to image_base only when the header is valid.
 */
#include <algorithm>

#include "image/image_format.h"

namespace image {
namespace {

std::uint16_t Get16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* bytes) {
  // Each byte is widened before its shift; in plain int, 0x80 << 24 would run into the sign bit.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void Put16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kImageHeaderSize> EncodeImageHeader(const ImageHeader& header) {
  std::array<std::uint8_t, kImageHeaderSize> bytes{};
  std::copy(header.magic.begin(), header.magic.end(), bytes.begin());
  Put16(&bytes[4], header.reserved);
  Put16(&bytes[6], static_cast<std::uint16_t>(header.image_base));
  Put32(&bytes[8], static_cast<std::uint32_t>(header.cipher_start));
  Put32(&bytes[12], static_cast<std::uint32_t>(header.cipher_end));
  std::copy(header.reserved_tail.begin(), header.reserved_tail.end(), bytes.begin() + 16);
  return bytes;
}

ImageHeader DecodeImageHeader(const std::uint8_t* bytes) {
  ImageHeader header;
  std::copy(bytes, bytes + 4, header.magic.begin());
  header.reserved = Get16(bytes + 4);
  // The cast restores the sign: 0xFFE0 becomes -32, which ImageHeaderValid then rejects.
  header.image_base = static_cast<std::int16_t>(Get16(bytes + 6));
  header.cipher_start = static_cast<std::int32_t>(Get32(bytes + 8));
  header.cipher_end = static_cast<std::int32_t>(Get32(bytes + 12));
  std::copy(bytes + 16, bytes + 32, header.reserved_tail.begin());
  return header;
}

bool ImageHeaderValid(const ImageHeader& header) {
  if (header.magic != kImageMagic)
    return false;
  if (header.image_base < 0)
    return false;
  // Subtracted in 64 bits because the distance can exceed int32_t. A reversed region passes: 0x100
  // - 0x200 = -256, remainder 0.
  return (static_cast<std::int64_t>(header.cipher_end) - header.cipher_start) % 8 == 0;
}

bool ReadImageHeader(std::FILE* file, ImageHeader& header) {
  std::uint8_t bytes[kImageHeaderSize];
  if (std::fseek(file, 0, SEEK_SET) != 0)
    return false;
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
    return false;
  header = DecodeImageHeader(bytes);
  if (!ImageHeaderValid(header))
    return false;
  return std::fseek(file, header.image_base, SEEK_SET) == 0;
}

}  // namespace image

namespace image {

std::string ReadHeaderText(std::FILE* file, std::size_t limit) {
  if (std::fseek(file, kImageHeaderSize, SEEK_SET) != 0)
    return {};
  std::string text(limit, '\0');
  text.resize(std::fread(text.data(), 1, limit, file));
  // Without a zero byte, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find('\0'));
}

}  // namespace image
