// Voices the chip cannot play: which are refused (a divider outside its byte, not merely an
// inexact rate), the line naming each, and their conversion to an exact chip rate.
#include "core/unplayable_rates.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "testing/voice_items.h"

namespace workbench {
namespace {

// Puts four voices at indices 0 to 3 and a mute at index 4, which the tests address by position.
// Each wave holds as many samples as its rate, so it lasts one second and its converted length is
// easy to foresee.
class UnplayableRatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 3906 and 3907 Hz sit on either side of the lowest playable rate, so an error of one in that
    // limit shows up; 11025 Hz is playable and must be left alone.
    for (const auto& [name, rate] : {std::pair{"slow.wav", 3000u}, std::pair{"edge.wav", 3907u},
                                     std::pair{"odd.wav", 11025u}, std::pair{"top.wav", 3906u}}) {
      testing::WriteWave(folder_.File(name), rate, rate);
      project_.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, folder_.File(name), rate, rate));
    }
    project_.AddItem(testing::MuteItem("250"));
  }

  testing::ScratchFolder folder_;
  VoiceProject project_;
};

TEST_F(UnplayableRatesTest, RefusesOnlyDividersOutsideTheByteNamingEachVoice) {
  const std::vector<UnplayableVoice> found = FindUnplayableVoices(project_);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].index, 0u);
  EXPECT_EQ(found[0].rate_hz, 3000u);
  EXPECT_EQ(found[0].convert_to_hz, 4000);
  // The index counts from 0 while the code in the text comes from the item's id, so index 3 is
  // named I0004.
  EXPECT_EQ(found[1].index, 3u);
  EXPECT_EQ(UnplayableVoicesText(project_, found),
            "Voice \"slow.wav\" (I0001) is 3000 Hz, a rate the chip cannot play (it plays 3907 "
            "to 1000000 Hz); converted it would be 4000 Hz.\n"
            "Voice \"top.wav\" (I0004) is 3906 Hz, a rate the chip cannot play (it plays 3907 "
            "to 1000000 Hz); converted it would be 4000 Hz.");
  EXPECT_EQ(ConvertRatesQuestion(1), "Convert it to that rate (one undo step) and compile?");
  EXPECT_EQ(ConvertRatesQuestion(2), "Convert them to those rates (one undo step) and compile?");
}

TEST_F(UnplayableRatesTest, ConversionMakesConvertedItemsAtTheOfferedRateAndNothingElse) {
  const std::vector<UnplayableVoice> found = FindUnplayableVoices(project_);
  std::string error;
  const std::optional<VoiceProject> converted = ConvertToChipRates(project_, found, error);
  ASSERT_TRUE(converted) << error;
  EXPECT_TRUE(FindUnplayableVoices(*converted).empty());
  const VoiceItem& slow = converted->Item(0);
  ASSERT_TRUE(slow.conversion);
  EXPECT_EQ(slow.conversion->rate_hz, 4000);
  EXPECT_EQ(slow.sample_rate, 4000u);
  EXPECT_EQ(slow.name, "slow.wav");
  EXPECT_EQ(slow.id, project_.Item(0).id);
  EXPECT_EQ(slow.path, project_.Item(0).path);
  EXPECT_EQ(slow.size, converted->SizeInChip(VoiceKind::kRaw, slow.converted_samples));
  // The source's 3000 samples at 3000 Hz last one second, which takes 4000 samples at 4000 Hz.
  EXPECT_EQ(slow.converted_samples, 4000u);
  // Index 3 is left out because top.wav is converted too.
  for (const std::size_t kept : {1u, 2u, 4u})
    EXPECT_EQ(converted->Item(kept), project_.Item(kept)) << kept;

  // A source gone since: the converter's line, no project.
  std::filesystem::remove(folder_.File("slow.wav"));
  // The first conversion did not change project_, so found still fits it; this run fails because
  // the source file has to be read again.
  EXPECT_FALSE(ConvertToChipRates(project_, found, error));
  EXPECT_NE(error.find("slow.wav"), std::string::npos) << error;
}

}  // namespace
}  // namespace workbench
