/*
 * Checks that synthesised sounds and the WAV files in the kit's folders share one header layout.
 * Both tests hand whole byte vectors to ExpectCanonical8BitMono, which settles the size before it
 * reads a field; the synthesis test then also measures loudness and length.
 */
#include "sounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "image_reading.h"

namespace kitdata {
namespace {

using testing::Le16;
using testing::Le32;

// The kit's WAV readers take only RIFF, mono, 8-bit PCM with the canonical 44-byte header.
void ExpectCanonical8BitMono(const std::vector<std::uint8_t>& wav) {
  ASSERT_GE(wav.size(), 46u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 16), 16);
  EXPECT_EQ(Le16(wav, 20), 1u);  // PCM
  EXPECT_EQ(Le16(wav, 22), 1u);  // mono
  EXPECT_EQ(Le16(wav, 34), 8u);  // bits
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  const std::int32_t data = Le32(wav, 40);
  EXPECT_GT(data, 0);
  // The RIFF size counts what follows its own first 8 bytes: 36 header bytes, the samples, and a
  // pad byte when their count is odd. For 101 samples that is 36 + 101 + 1 = 138, in a file of 146
  // bytes.
  EXPECT_EQ(Le32(wav, 4), 36 + data + data % 2);
  EXPECT_EQ(wav.size(), static_cast<size_t>(44 + data + data % 2));
  if (data % 2 != 0) {
    EXPECT_EQ(wav.back(), 0) << "RIFF's pad byte";
  }
}

TEST(Sounds, SynthesisedSoundsAreShortAudible8BitWavFiles) {
  for (const auto& tones : {LeadInChime(), DefaultSound(), HandSound()}) {
    const std::vector<std::uint8_t> wav = SynthesiseWav(tones);
    ExpectCanonical8BitMono(wav);
    // 8-bit WAV samples are unsigned, so silence is a constant level and the distance between the
    // extremes shows a real signal.
    const auto [low, high] = std::minmax_element(wav.begin() + 44, wav.end());
    EXPECT_GT(*high - *low, 100);             // not silence
    EXPECT_LT(wav.size(), 44u + kSoundRate);  // under a second
  }
}

TEST(Sounds, KitFolderHoldsTheSoundsAndTheSampleVoices) {
  const std::filesystem::path bin = KIT_BIN_DIR;
  for (const char* name : {"Play.wav", "SystemDefault.wav", "SystemHand.wav"}) {
    SCOPED_TRACE(name);
    ExpectCanonical8BitMono(testing::ReadFileBytes(bin / name));
  }
  int samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KIT_DIR "/samples")) {
    SCOPED_TRACE(entry.path().string());
    ExpectCanonical8BitMono(testing::ReadFileBytes(entry.path()));
    ++samples;
  }
  EXPECT_GE(samples, 3);
}

}  // namespace
}  // namespace kitdata
