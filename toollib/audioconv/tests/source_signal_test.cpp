// The source signal and the measuring resampler: the mono mix and the trim are the
// conversion's; resampling keeps the signal's timing (no filter delay) and gives the rounded
// length.
#include "audioconv/source_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sound_files.h"

namespace audioconv {
namespace {

using audioconv_testing::TempFolder;

double SnrDb(const std::vector<float>& got, const std::vector<double>& wanted) {
  double signal = 0.0;
  double noise = 0.0;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const double sample = i < got.size() ? got[i] : 0.0;
    signal += wanted[i] * wanted[i];
    noise += (sample - wanted[i]) * (sample - wanted[i]);
  }
  return 10.0 * std::log10(signal / noise);
}

TEST(SourceSignalTest, ResamplingIsAlignedAndOfTheRoundedLength) {
  const double frequency = 1000.0;
  for (const auto& [from, to] : {std::pair{22050, 8000}, {8000, 22050}, {25000, 6250}}) {
    const int frames = 3 * from / 4 + 1;
    std::vector<float> input(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
      input[static_cast<std::size_t>(i)] =
          static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / from));
    std::vector<float> output;
    std::string error;
    ASSERT_TRUE(ResampleSignal(input, from, to, output, error)) << error;
    EXPECT_EQ(output.size(), static_cast<std::size_t>(std::llround(double(frames) * to / from)));
    // Away from the ends, where the filter sees the cut: one sample of delay would cost the
    // 1000 Hz tone all but a few dB.
    const std::size_t edge = static_cast<std::size_t>(to / 50);
    std::vector<double> wanted;
    std::vector<float> middle;
    for (std::size_t i = edge; i + edge < output.size(); ++i) {
      wanted.push_back(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / to));
      middle.push_back(output[i]);
    }
    EXPECT_GT(SnrDb(middle, wanted), 60.0) << from << " to " << to;
  }
  std::vector<float> output;
  std::string error;
  EXPECT_FALSE(ResampleSignal(std::vector<float>(10, 0.0f), 0.0, 8000.0, output, error));
}

TEST(SourceSignalTest, MonoMixAndTrimAreTheConversions) {
  TempFolder folder;
  const std::string path = folder.File("stereo.wav");
  // Left 0.5, right -0.1 from frame 100 to 899, silence around: the mix is 0.2.
  audioconv_testing::Signal signal{8000, 2, 1000, [](std::int64_t frame, int channel) {
                                     if (frame < 100 || frame >= 900)
                                       return 0.0;
                                     return channel == 0 ? 0.5 : -0.1;
                                   }};
  ASSERT_TRUE(audioconv_testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, signal));
  const SourceSignal whole = ReadSourceSignal(path, std::nullopt);
  ASSERT_TRUE(whole.Ok()) << whole.message;
  EXPECT_EQ(whole.samples.size(), 1000u);
  EXPECT_EQ(whole.info.rate_hz, 8000);
  const SourceSignal trimmed = ReadSourceSignal(path, -40.0);
  ASSERT_TRUE(trimmed.Ok()) << trimmed.message;
  ASSERT_EQ(trimmed.samples.size(), 800u);
  EXPECT_FLOAT_EQ(trimmed.samples.front(), 0.2f);
  Settings settings;
  settings.trim_db = -40.0;
  EXPECT_EQ(CountConvertedSamples(path, settings).samples, 800);
  const SourceSignal missing = ReadSourceSignal(folder.File("none.wav"), std::nullopt);
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.message.find("none.wav"), std::string::npos) << missing.message;
  EXPECT_FALSE(ReadSourceSignal(path, -1.0).Ok()) << "no sample reaches the trim level";
}

}  // namespace
}  // namespace audioconv
