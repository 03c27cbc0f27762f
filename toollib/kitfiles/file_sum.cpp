/*
 * Adds up a file's bytes in 64 KiB chunks, keeping the low 24 bits.
 */
#include "kitfiles/file_sum.h"

#include <fstream>

namespace kitfiles {

std::optional<std::uint32_t> FileSum24(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::nullopt;
  std::uint32_t sum = 0;
  char buffer[65536];
  // The last, partial chunk fails the read, so gcount decides whether bytes remain.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    for (std::streamsize i = 0; i < file.gcount(); ++i) {
      sum += static_cast<unsigned char>(buffer[i]);
    }
    sum &= 0xFFFFFF;
  }
  if (file.bad())
    return std::nullopt;
  return sum;
}

}  // namespace kitfiles
