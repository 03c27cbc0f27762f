#include "wavefile/canonical_wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wavefile/wave_layout.h"

namespace wavefile {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const Bytes& bytes) {
  std::string text;
  char digits[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", byte);
    text += digits;
  }
  return text;
}

struct FileCase {
  const char* name;
  Bytes samples;
  std::uint32_t rate_hz;
  Bytes expected;
};

// Written out byte for byte: the RIFF size counts the pad byte after odd data, the data size
// never does, and an even count has no pad.
const FileCase kFiles[] = {
    {"Empty", {}, 8000, {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                         ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x40, 0x1F, 0,   0,   0x40, 0x1F,
                         0,   0,   1,   0,   8,  0, 'd', 'a', 't', 'a',  0,    0,   0,   0}},
    {"OddCountIsPadded", {10, 20, 30}, 16129, {'R', 'I', 'F', 'F', 40,   0,    0,   0,   'W',  'A',
                                               'V', 'E', 'f', 'm', 't',  ' ',  16,  0,   0,    0,
                                               1,   0,   1,   0,   0x01, 0x3F, 0,   0,   0x01, 0x3F,
                                               0,   0,   1,   0,   8,    0,    'd', 'a', 't',  'a',
                                               3,   0,   0,   0,   10,   20,   30,  0}},
    {"EvenCountIsNot",
     {128, 255},
     0x12345678,
     {'R', 'I', 'F', 'F', 38,  0,   0,   0,   'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',
      16,  0,   0,   0,   1,   0,   1,   0,   0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12,
      1,   0,   8,   0,   'd', 'a', 't', 'a', 2,    0,    0,    0,    128,  255}},
};

class CanonicalFile : public ::testing::TestWithParam<FileCase> {};

// Catches a writer that drops the pad byte, leaves it out of the RIFF size, counts it as a
// sample or puts a field at the wrong offset.
TEST_P(CanonicalFile, HasTheExpectedBytes) {
  const FileCase& file = GetParam();
  const Bytes bytes = CanonicalWaveBytes(file.samples, file.rate_hz);
  EXPECT_EQ(bytes, file.expected) << "written:  " << Hex(bytes)
                                  << "\nexpected: " << Hex(file.expected);
  const auto header =
      CanonicalWaveHeader(static_cast<std::uint32_t>(file.samples.size()), file.rate_hz);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()))
      << "the header alone is the file's first 44 bytes";
}

// Catches a file the kit's own chunk walker would not take back: the samples at byte 44, all
// of them inside the file, and the walk not thrown off by the pad byte.
TEST_P(CanonicalFile, ReadsBackThroughTheChunkWalker) {
  const FileCase& file = GetParam();
  const Bytes bytes = CanonicalWaveBytes(file.samples, file.rate_hz);
  const ReadAt read = [&bytes](uint64_t offset, void* buffer, size_t size) -> size_t {
    if (offset >= bytes.size())
      return 0;
    const size_t count = std::min<uint64_t>(size, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, count);
    return count;
  };
  const WaveLayout layout = ReadWaveLayout(read, bytes.size());
  EXPECT_TRUE(layout.riff && layout.wave && layout.has_format && layout.has_data);
  EXPECT_EQ(layout.format_tag, kFormatPcm);
  EXPECT_EQ(layout.channels, 1);
  EXPECT_EQ(layout.bits_per_sample, 8);
  EXPECT_EQ(layout.sample_rate, file.rate_hz);
  EXPECT_EQ(layout.data_offset, kCanonicalHeaderSize);
  EXPECT_EQ(layout.data_size, file.samples.size());
  EXPECT_TRUE(layout.data_within_file);
}

INSTANTIATE_TEST_SUITE_P(Files, CanonicalFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Catches a largest count whose padded RIFF size wraps around 32 bits.
TEST(CanonicalHeader, LargestCountKeepsTheRiffSizeIn32Bits) {
  for (const std::uint32_t samples : {kMaxCanonicalSamples, kMaxCanonicalSamples - 1}) {
    const auto header = CanonicalWaveHeader(samples, 8000);
    std::uint32_t riff_size = 0;
    std::memcpy(&riff_size, header.data() + 4, 4);
    EXPECT_EQ(riff_size, 0xFFFFFFFEU) << samples << ": 36 + samples + pad";
  }
}

}  // namespace
}  // namespace wavefile
