// "As the chip": what the player gets must be the chip's sound, not the source's, wherever the
// chip's encoding loses something, and the source itself where it loses nothing.
#include "chipsound/chip_preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>

#include "core/script_writer.h"
#include "test_voices.h"
#include "testing/voice_items.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t SampleRateOf(const std::string& wave_bytes) {
  std::uint32_t rate = 0;
  for (int i = 3; i >= 0; --i)
    rate = rate << 8 | static_cast<unsigned char>(wave_bytes.at(24 + static_cast<std::size_t>(i)));
  return rate;
}

class ChipPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder_ = fs::temp_directory_path() /
              ("chip_preview_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// One project with every kind of item: what each one hands to the player.
TEST_F(ChipPreviewTest, PlaysTheChipsSoundWhereTheEncodingIsLossyAndTheSourceWhereNot) {
  const std::vector<std::uint8_t> speech = testing::SpeechLikeVoice(6001, 3);
  for (const char* name : {"raw.wav", "adpcm.wav"})
    testing::WriteVoiceFile(File(name), speech, 11025);

  VoiceProject project;
  project.SetGroupCount(1);
  project.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, File("raw.wav"), 11025));
  project.AddItem(testing::VoiceFileItem(VoiceKind::kCompressed, File("adpcm.wav"), 8000));
  project.AddItem(testing::MuteItem("250"));
  project.AddItem(testing::VoiceFileItem(VoiceKind::kCompressed, File("gone.wav"), 8000));
  project.SetCompression(0, [](const std::string&) { return 0u; });

  const std::vector<std::string> paths = {File("raw.wav"), File("adpcm.wav"), "*Mute250",
                                          File("gone.wav"), File("stray.wav")};
  std::string problems;
  const std::vector<std::string> played =
      RenderPreviewAsChip(project, paths, File("temp"), problems);
  ASSERT_EQ(played.size(), paths.size());

  // PCM: the source's samples exactly, at the rate its divider gives (1 MHz / 90).
  ASSERT_EQ(played[0], File("temp/AsChip1.wav"));
  std::vector<std::uint8_t> samples;
  std::string error;
  ASSERT_TRUE(ReadVoiceSamples(played[0], samples, error)) << error;
  EXPECT_EQ(samples, speech);
  EXPECT_EQ(SampleRateOf(ReadBytes(played[0])), 11111u);

  // ADPCM: the chip's reconstruction, audibly not the source.
  ASSERT_EQ(played[1], File("temp/AsChip2.wav"));
  ASSERT_TRUE(ReadVoiceSamples(played[1], samples, error)) << error;
  ChipVoice chip;
  ASSERT_TRUE(RenderAsChip(speech, {ChipCompression::kAdpcm, 0}, 8000, chip, error));
  EXPECT_EQ(samples, chip.samples);
  ASSERT_GE(samples.size(), speech.size());
  const auto differing = std::inner_product(speech.begin(), speech.end(), samples.begin(), 0L,
                                            std::plus<>(), std::not_equal_to<>());
  EXPECT_GT(differing, static_cast<long>(speech.size() / 4));
  EXPECT_EQ(SampleRateOf(ReadBytes(played[1])), 8000u);

  // A mute: its silence, 250 ms at 8000 Hz.
  ASSERT_EQ(played[2], File("temp/AsChip3.wav"));
  ASSERT_TRUE(ReadVoiceSamples(played[2], samples, error)) << error;
  EXPECT_EQ(samples, std::vector<std::uint8_t>(2000, 128));
  // A missing file keeps its path (the player reports it as ended) and says why.
  EXPECT_EQ(played[3], File("gone.wav"));
  EXPECT_NE(problems.find("gone.wav"), std::string::npos) << problems;
  // A path of no item is played as it is.
  EXPECT_EQ(played[4], File("stray.wav"));
  EXPECT_FALSE(fs::exists(File("temp/AsChip4.wav")));
  EXPECT_FALSE(fs::exists(File("temp/AsChip5.wav")));
}

// The file must read back through the same reader the compiler uses, also with an odd length
// (a padding byte after the data) and at the slowest and fastest chip rates.
TEST(ChipVoiceWaveFile, ReadsBackAsTheVoice) {
  const double rates[] = {1'000'000.0 / 255, 8000.0, 1'000'000.0};
  for (double rate : rates) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{1001}}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(count) + " samples");
      ChipVoice voice;
      voice.playback_rate_hz = rate;
      for (std::size_t i = 0; i < count; ++i)
        voice.samples.push_back(static_cast<std::uint8_t>(i * 37));
      const std::string bytes = ChipVoiceWaveFile(voice);
      EXPECT_EQ(bytes.size() % 2, 0u);
      EXPECT_EQ(SampleRateOf(bytes), static_cast<std::uint32_t>(std::lround(rate)));
      const fs::path path =
          fs::temp_directory_path() / ("chip_voice_wave_" + std::to_string(::getpid()) + ".wav");
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
      std::vector<std::uint8_t> samples;
      std::string error;
      EXPECT_TRUE(ReadVoiceSamples(path.string(), samples, error)) << error;
      EXPECT_EQ(samples, voice.samples);
      fs::remove(path);
    }
  }
  EXPECT_TRUE(ChipVoiceWaveFile(ChipVoice{{128, 128}, 0, 0.0}).empty());
}

}  // namespace
}  // namespace workbench
