#include "kitfiles/file_sum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kitfiles {
namespace {

struct SumCase {
  std::string bytes;
  std::uint32_t sum;
};

// Catches bytes summed as signed chars, a sum cut at 16 or 32 bits instead of 24, and a sum
// that loses the bytes after the first read block.
TEST(FileSum24Test, SumsUnsignedBytesModulo2To24) {
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "kitfiles_sum.bin";
  const std::vector<SumCase> cases = {
      {"", 0},
      {std::string("\x01\x02\xff", 3), 0x000102},
      {std::string(70000, '\xff'), 0x105E90},
      {std::string(65794, '\xff'), (65794u * 255u) & 0xFFFFFF},  // wraps past 2^24
  };
  for (const SumCase& row : cases) {
    std::ofstream(path, std::ios::binary) << row.bytes;
    EXPECT_EQ(FileSum24(path), row.sum) << row.bytes.size() << " bytes";
  }
  std::filesystem::remove(path);
  EXPECT_EQ(FileSum24(path), std::nullopt);
}

}  // namespace
}  // namespace kitfiles
