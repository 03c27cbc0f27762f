#include "core/wave_header.h"

#include <gtest/gtest.h>

#include "riff_test_files.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

class WaveHeaderFiles : public ::testing::TestWithParam<wavefile::testing::RiffCase> {};

// Catches a reader that takes byte 40 for the data size when other chunks come first (a LIST
// chunk gave "Size 26"), and one that accepts a file without all of its samples.
TEST_P(WaveHeaderFiles, AcceptsAndSizesByTheChunks) {
  testing::ScratchFolder folder;
  std::string path = folder.File("v.wav");
  testing::WriteText(path, GetParam().file);
  EXPECT_EQ(ReadWaveInfo(path).Acceptable(), GetParam().valid);
  EXPECT_EQ(ReadWaveInfo(path).sample_rate, 11025u);
  if (GetParam().valid) {
    EXPECT_EQ(ReadWaveInfo(path).data_size, wavefile::testing::kTestSamples.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, WaveHeaderFiles,
                         ::testing::ValuesIn(wavefile::testing::RiffCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The canonical file's values stay those of bytes 24 and 40; a missing file gives zeros.
TEST(WaveHeader, CanonicalValuesAndUnreadableFile) {
  testing::ScratchFolder folder;
  testing::WriteWave(folder.File("c.wav"), 22050, 1234);
  EXPECT_EQ(ReadWaveInfo(folder.File("c.wav")).header_mismatches, 0);
  EXPECT_EQ(ReadWaveInfo(folder.File("c.wav")).sample_rate, 22050u);
  EXPECT_EQ(ReadWaveInfo(folder.File("c.wav")).data_size, 1234u);
  EXPECT_GT(ReadWaveInfo(folder.File("none.wav")).header_mismatches, 0);
  EXPECT_EQ(ReadWaveInfo(folder.File("none.wav")).data_size, 0u);
  EXPECT_GT(ReadWaveInfo(folder.Path()).header_mismatches, 0);
}

}  // namespace
}  // namespace workbench
