// Q: a lower rate loses what lies above its half, an exact copy scores the top, the trimmed
// source is the reference, mutes and missing files are refused.
#include "fit/voice_quality.h"

#include <gtest/gtest.h>

#include <map>

#include "fit_test_files.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

using fit_testing::ConvertedItem;
using fit_testing::RawItem;

// Gives the score of one voice, or -1000 when the measure leaves it unset, which is below each
// lower bound the tests check. The steps use EXPECT because ASSERT can't stand in a function that
// returns a value.
double QualityOf(const VoiceProject& project, const VoiceItem& item, int rate, VoiceKind kind) {
  VoiceReference reference;
  std::string error;
  EXPECT_TRUE(LoadVoiceReference(item, reference, error)) << error;
  RateVoice voice;
  EXPECT_TRUE(MakeRateVoice(item, reference, rate, voice, error)) << error;
  double q = -1000.0;
  EXPECT_TRUE(MeasureVoiceQuality(project, reference, voice, rate, kind, q, error)) << error;
  return q;
}

// A 2000 Hz tone of a 25000 Hz source: the chip's rates at or below 4000 Hz cannot carry it.
TEST(VoiceQualityTest, QualityFallsBelowTwiceTheTone) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("tone.wav");
  ASSERT_TRUE(fit_testing::WriteTone(path, 25000, 0.5, 2000.0));
  VoiceProject project;
  const VoiceItem item = ConvertedItem(project, path, 8000);
  std::map<int, double> pcm;
  for (int rate : {4000, 5000, 6250, 8000})
    pcm[rate] = QualityOf(project, item, rate, VoiceKind::kRaw);
  // Half of 4000 is 2000, right at the tone, while half of 5000 is 2500, so 5000 is the lowest
  // rate tried here that holds it.
  EXPECT_LT(pcm[4000], 3.0) << "a 4000 Hz voice cannot hold a 2000 Hz tone";
  for (int rate : {5000, 6250, 8000})
    EXPECT_GT(pcm[rate], pcm[4000] + 0.8) << rate;
}

TEST(VoiceQualityTest, EightBitWaveAtItsOwnRateAsPcmIsTheCeilingAndLowerRatesLose) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("voice.wav");
  ASSERT_TRUE(fit_testing::WriteEightBitVoice(path, 8000, 0.5, 300.0, 3000.0));
  VoiceProject project;
  const VoiceItem item = RawItem(project, path);
  // The exact score below needs the file's rate and the asked rate to be equal, so another rate
  // ends the test here.
  ASSERT_EQ(item.sample_rate, 8000u);
  EXPECT_EQ(QualityOf(project, item, 8000, VoiceKind::kRaw), quality::kExactCopyMos);
  // Half of 5000 is 2500, which lies between the two tones: 300 Hz stays and 3000 Hz goes.
  const double lower = QualityOf(project, item, 5000, VoiceKind::kRaw);
  EXPECT_LT(lower, quality::kExactCopyMos - 0.5) << "the 3000 Hz part is lost at 5000 Hz";
  EXPECT_GT(lower, 2.0) << "the 300 Hz part stays";
  // The size callback may return 0 because this test reads just the quality and no size.
  project.SetCompression(1, [](const std::string&) { return 0u; });
  EXPECT_LT(QualityOf(project, item, 8000, VoiceKind::kCompressed), quality::kExactCopyMos - 0.1);
}

TEST(VoiceQualityTest, TrimmedSourceIsTheReference) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("padded.wav");
  // 0.2 s of silence, then the tone: trimming cuts the silence from the reference too.
  audioconv_testing::Signal signal{16000, 2, 16000, [](std::int64_t frame, int) {
                                     return frame < 3200 ? 0.0 : 0.5 * std::sin(frame * 0.3);
                                   }};
  ASSERT_TRUE(audioconv_testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, signal));
  VoiceProject project;
  VoiceItem item = ConvertedItem(project, path, 8000);
  item.conversion->trim_db = -60.0;
  VoiceReference reference;
  std::string error;
  ASSERT_TRUE(LoadVoiceReference(item, reference, error)) << error;
  // The reference keeps the file's rate, not the 8000 Hz of the item.
  EXPECT_EQ(reference.rate_hz, 16000);
  // 16000 frames less the 3200 silent ones leave 12800; the tolerance of 2 is for where the
  // threshold makes its cut.
  EXPECT_NEAR(static_cast<double>(reference.samples.size()), 12800.0, 2.0);
  EXPECT_GT(QualityOf(project, item, 8000, VoiceKind::kRaw), 3.5);
}

TEST(VoiceQualityTest, MutesAndMissingFilesAreNotVoices) {
  VoiceItem mute;
  mute.kind = VoiceKind::kMute;
  VoiceReference reference;
  std::string error;
  EXPECT_FALSE(LoadVoiceReference(mute, reference, error));
  VoiceItem missing;
  missing.path = "/nonexistent/voice.wav";
  // With a usable rate set, the path is what remains to be refused.
  missing.sample_rate = 8000;
  // Cleared so that the path looked for below can't come from the first load.
  error.clear();
  EXPECT_FALSE(LoadVoiceReference(missing, reference, error));
  EXPECT_NE(error.find("/nonexistent/voice.wav"), std::string::npos) << error;
}

}  // namespace
}  // namespace workbench
