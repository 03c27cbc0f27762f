/*
 * Prints the text stored between an image's fixed header and its ROM bytes, in groups of up to 64
 * bytes. The header is read first, because its image base tells where the text ends. Each group is
 * then reduced to its pairs without filler, and a group that still has text becomes one line. Both
 * exits taken after the header check leave the file at its end, so a caller must seek before
 * reading on.
 */
#include "header_dump.h"

#include <string>

#include "image/image_format.h"

namespace checker {
namespace {

constexpr std::size_t kGroupSize = 64;

// The printable pairs of one group, or empty when it holds only filler.
std::string PrintablePairs(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i + 1 < count; i += 2) {
    // One 0xFF drops both bytes of the pair: "A", 0xFF, "A", "B" gives "AB".
    if (bytes[i] == 0xFF || bytes[i + 1] == 0xFF)
      continue;
    text += static_cast<char>(bytes[i]);
    text += static_cast<char>(bytes[i + 1]);
  }
  return text;
}

}  // namespace

void DumpHeaderText(toolio::ToolOutput& out, std::FILE* image_file) {
  image::ImageHeader header;
  bool valid = image::ReadImageHeader(image_file, header);
  if (!valid) {
    std::fseek(image_file, 0, SEEK_END);
    return;
  }
  std::fseek(image_file, image::kImageHeaderSize, SEEK_SET);
  // With a 32-byte header, a base of 168 leaves 136 bytes, read as 64, 64 and 8. A base inside the
  // header gives a negative count and skips the loop.
  std::int64_t remaining = static_cast<std::int64_t>(header.image_base) - image::kImageHeaderSize;
  out.Print("(========================<Header Begin>========================)\n");
  std::uint8_t group[kGroupSize];
  bool complete = true;
  while (remaining > 0) {
    std::size_t wanted = remaining < static_cast<std::int64_t>(kGroupSize)
                             ? static_cast<std::size_t>(remaining)
                             : kGroupSize;
    if (std::fread(group, 1, wanted, image_file) != wanted) {
      complete = false;
      break;
    }
    remaining -= static_cast<std::int64_t>(wanted);
    std::string text = PrintablePairs(group, wanted);
    if (!text.empty()) {
      // Written as bytes: the text may hold any character, a zero byte included.
      out.Write(text + "\n");
    }
  }
  if (complete)
    out.Print("(========================<Header   End>========================)\n");
  std::fseek(image_file, 0, SEEK_END);
}

}  // namespace checker
