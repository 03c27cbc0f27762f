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
  EXPECT_TRUE(ReadWaveInfo(folder.File("c.wav")).Acceptable());
  EXPECT_EQ(ReadWaveInfo(folder.File("c.wav")).sample_rate, 22050u);
  EXPECT_EQ(ReadWaveInfo(folder.File("c.wav")).data_size, 1234u);
  EXPECT_FALSE(ReadWaveInfo(folder.File("none.wav")).Acceptable());
  EXPECT_EQ(ReadWaveInfo(folder.File("none.wav")).data_size, 0u);
  EXPECT_FALSE(ReadWaveInfo(folder.Path()).Acceptable());
}

// The workbench takes a voice file by qv7gen's rule: a channel field of 0x0101 is no mono file
// (qv7gen refuses it, compiler/tests/wave_input_test.cpp), though its low byte is 1.
TEST(WaveHeader, RefusesWhatQv7genRefuses) {
  testing::ScratchFolder folder;
  struct Case {
    const char* name;
    int channels;
    int bits;
    bool voice;
  };
  const Case cases[] = {
      {"mono.wav", 1, 8, true},
      {"channel_field_0101.wav", 0x0101, 8, false},
      {"stereo.wav", 2, 8, false},
      {"bits_0108.wav", 1, 0x0108, false},
  };
  for (const Case& c : cases) {
    testing::WriteWave(folder.File(c.name), 8000, 100, c.channels, c.bits);
    EXPECT_EQ(ReadWaveInfo(folder.File(c.name)).Acceptable(), c.voice) << c.name;
  }
}

}  // namespace
}  // namespace workbench
