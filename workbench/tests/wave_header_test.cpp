#include "wave_header.h"

#include <gtest/gtest.h>

#include "riff_test_files.h"
#include "test_support.h"

namespace workbench {
namespace {

class WaveHeaderFiles : public ::testing::TestWithParam<wavefile::testing::RiffCase> {};

// Catches a reader that takes byte 40 for the data size when other chunks come first (a LIST
// chunk gave "Size 26"), and one that accepts a file without all of its samples.
TEST_P(WaveHeaderFiles, AcceptsAndSizesByTheChunks) {
  testing::ScratchFolder folder;
  std::string path = folder.File("v.wav");
  testing::WriteText(path, GetParam().file);
  EXPECT_EQ(CheckWaveHeader(path) == 0, GetParam().valid);
  EXPECT_EQ(WaveSampleRate(path), 11025u);
  if (GetParam().valid) {
    EXPECT_EQ(WaveDataSize(path), wavefile::testing::kTestSamples.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, WaveHeaderFiles,
                         ::testing::ValuesIn(wavefile::testing::RiffCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The canonical file's values stay those of bytes 24 and 40; a missing file gives zeros.
TEST(WaveHeader, CanonicalValuesAndUnreadableFile) {
  testing::ScratchFolder folder;
  testing::WriteWave(folder.File("c.wav"), 22050, 1234);
  EXPECT_EQ(CheckWaveHeader(folder.File("c.wav")), 0);
  EXPECT_EQ(WaveSampleRate(folder.File("c.wav")), 22050u);
  EXPECT_EQ(WaveDataSize(folder.File("c.wav")), 1234u);
  EXPECT_GT(CheckWaveHeader(folder.File("none.wav")), 0);
  EXPECT_EQ(WaveDataSize(folder.File("none.wav")), 0u);
  EXPECT_GT(CheckWaveHeader(folder.Path()), 0);
}

}  // namespace
}  // namespace workbench
