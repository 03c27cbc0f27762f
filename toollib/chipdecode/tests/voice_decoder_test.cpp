// Voice decoding against samples worked out by hand: a wrong nibble order, step rule, clamp, EQ01
// bit position or padding changes these samples.
#include "chipdecode/voice_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "chipdecode/adpcm_state.h"
#include "section_bytes.h"

namespace chipdecode {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Decode(VoiceKind kind, const Bytes& data, std::size_t count,
             const Eq01DecodeTable& table = chipdecode_testing::StandardEq01Table()) {
  Bytes samples(count, 0xEE);
  EXPECT_TRUE(DecodeVoice(kind, data, table, samples));
  return samples;
}

struct DecodeCase {
  const char* name;
  VoiceKind kind;
  Bytes data;
  std::size_t count;
  Bytes expected;
};

class DecodeExamples : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeExamples, GivesTheSamplesTheChipPlays) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Decode(c.kind, c.data, c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, DecodeExamples,
    testing::Values(
        DecodeCase{"PcmAsStored", VoiceKind::kPcm, {0, 255, 7, 9}, 3, {0, 255, 7}},
        DecodeCase{"SilenceIs128ForItsLength", VoiceKind::kSilence, {}, 4, {128, 128, 128, 128}},
        // The encoder's example: 128, 200, 200 gives 0x70, 0x07 with predictions 128,
        // 135, 150; low nibble first.
        DecodeCase{"AdpcmLowNibbleFirst", VoiceKind::kAdpcm, {0x70, 0x07}, 3, {128, 135, 150}},
        // The padding nibble 0 still adds step / 2 (step 4 after two magnitude-7 codes).
        DecodeCase{"AdpcmPaddingNibbleAddsHalfStep",
                   VoiceKind::kAdpcm,
                   {0x70, 0x07},
                   4,
                   {128, 135, 150, 152}},
        // Code 15 from 128: 128 - 7 = 121 with step 1, then step 2: 121 - 15 = 106.
        DecodeCase{"AdpcmSignBitSubtracts", VoiceKind::kAdpcm, {0xFF}, 2, {121, 106}},
        // Codes 0, 31, 16, 15, 17, 3, 28, 7 packed as the encoder's example block.
        DecodeCase{"Eq01BlockThroughDecodeTable",
                   VoiceKind::kEq01,
                   {0xBA, 0xF0, 0x78, 0x18, 0x3E},
                   8,
                   {0, 255, 128, 127, 129, 54, 199, 99}},
        // The 9th sample comes from a second block's slot 0; its unused slots are not read.
        DecodeCase{"Eq01SecondBlockSlotZero",
                   VoiceKind::kEq01,
                   {0x00, 0x88, 0x88, 0x88, 0x88, 0x01, 0x8F, 0x88, 0x88, 0x88},
                   9,
                   {128, 128, 128, 128, 128, 128, 128, 128, 255}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// The prediction must stop at the rails instead of wrapping around a byte.
TEST(AdpcmDecode, PredictionClampsAtBothRails) {
  EXPECT_EQ(Decode(VoiceKind::kAdpcm, Bytes(40, 0x77), 80).back(), 255);
  EXPECT_EQ(Decode(VoiceKind::kAdpcm, Bytes(40, 0xFF), 80).back(), 0);
}

// The step doubles only up to 8 and halves back to 1 on magnitude 0.
TEST(AdpcmDecode, StepStaysBetweenOneAndEight) {
  AdpcmState state;
  for (int i = 0; i < 6; ++i)
    ApplyAdpcmCode(state, 0x07);
  EXPECT_EQ(state.step, 8);
  for (int i = 0; i < 6; ++i)
    ApplyAdpcmCode(state, 0x00);
  EXPECT_EQ(state.step, 1);
  ApplyAdpcmCode(state, 0x04);
  EXPECT_EQ(state.step, 1) << "magnitude 4 must keep the step";
}

// Data shorter than the kind's encoded size is refused rather than read past its end.
TEST(DecodeVoice, RefusesDataShorterThanTheEncodedSize) {
  const Eq01DecodeTable table = chipdecode_testing::StandardEq01Table();
  struct Row {
    VoiceKind kind;
    std::size_t bytes, samples;
  };
  for (Row row : {Row{VoiceKind::kPcm, 2, 3}, Row{VoiceKind::kAdpcm, 1, 3},
                  Row{VoiceKind::kEq01, 5, 9}, Row{VoiceKind::kEq01, 4, 1}}) {
    const Bytes data(row.bytes, 0x11);
    Bytes samples(row.samples);
    EXPECT_FALSE(DecodeVoice(row.kind, data, table, samples))
        << VoiceKindName(row.kind) << " " << row.bytes << " bytes for " << row.samples;
  }
  Bytes samples(3);
  EXPECT_FALSE(DecodeVoice(static_cast<VoiceKind>(3), Bytes(8), table, samples));
}

}  // namespace
}  // namespace chipdecode
