#include "wavefile/wave_layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "riff_test_files.h"

namespace wavefile {
namespace {

WaveLayout LayoutOf(const std::string& bytes) {
  ReadAt read = [&bytes](uint64_t offset, void* buffer, size_t size) -> size_t {
    if (offset >= bytes.size())
      return 0;
    size_t count = std::min<uint64_t>(size, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, count);
    return count;
  };
  return ReadWaveLayout(read, bytes.size());
}

class ChunkWalk : public ::testing::TestWithParam<testing::RiffCase> {};

// Catches a walker that takes the first chunk after "fmt " for the samples, forgets the pad
// byte, misreads the extensible format or reports samples that are not all in the file.
TEST_P(ChunkWalk, FindsFormatAndSamples) {
  const testing::RiffCase& file = GetParam();
  WaveLayout layout = LayoutOf(file.file);
  EXPECT_TRUE(layout.riff && layout.wave && layout.has_format);
  EXPECT_EQ(layout.format_tag, kFormatPcm);
  EXPECT_EQ(layout.channels, 1);
  EXPECT_EQ(layout.bits_per_sample, 8);
  EXPECT_EQ(layout.sample_rate, 11025u);
  EXPECT_EQ(layout.has_data && layout.data_within_file, file.valid);
  if (!file.valid)
    return;
  ASSERT_EQ(layout.data_size, testing::kTestSamples.size());
  EXPECT_EQ(file.file.substr(layout.data_offset, layout.data_size), testing::kTestSamples);
}

INSTANTIATE_TEST_SUITE_P(Files, ChunkWalk, ::testing::ValuesIn(testing::RiffCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkWalk, CanonicalHeaderPutsSamplesAtByte44) {
  WaveLayout layout = LayoutOf(testing::RiffBuilder().Format(8000).Data("abc").Bytes());
  EXPECT_EQ(layout.data_offset, 44u);
  EXPECT_EQ(layout.data_size, 3u);
}

// Catches size arithmetic that wraps around on a chunk claiming 4 GB, or a walk that never ends.
TEST(ChunkWalk, HugeOrTruncatedChunksEndTheWalk) {
  std::string huge = testing::RiffBuilder().Format(8000).Bytes() + "LIST\xFF\xFF\xFF\xFF" + "data";
  EXPECT_FALSE(LayoutOf(huge).has_data);
  std::string cut = testing::RiffBuilder().Format(8000).Bytes().substr(0, 30);
  EXPECT_FALSE(LayoutOf(cut).has_format);
  EXPECT_FALSE(LayoutOf("").riff);
  WaveLayout data_max = LayoutOf(testing::RiffBuilder().Format(8000).Data("", 0xFFFFFFFF).Bytes());
  EXPECT_TRUE(data_max.has_data);
  EXPECT_FALSE(data_max.data_within_file);
}

TEST(ChunkWalk, ExtensibleWithForeignSubFormatKeepsItsTag) {
  std::string file = testing::RiffBuilder().Format(8000, 1, 8, true).Data("a").Bytes();
  file[20 + 26] = 0x55;  // GUID byte 2 no longer the standard tail
  EXPECT_EQ(LayoutOf(file).format_tag, kFormatExtensible);
}

}  // namespace
}  // namespace wavefile
