// Encoders bit for bit against hand-computed bytes; a wrong step rule, sign bit, nibble order
// or table rounding changes these bytes.
#include "chipencode/encoders.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace chipencode {
namespace {

// Add hands over a byte on every second code and Flush supplies the last one when the count is
// odd, so three samples give two bytes.
std::vector<uint8_t> Adpcm(const std::vector<uint8_t>& samples) {
  AdpcmEncoder encoder;
  AdpcmPacker packer;
  std::vector<uint8_t> bytes;
  uint8_t byte = 0;
  for (uint8_t sample : samples) {
    if (packer.Add(encoder.Encode(sample), byte))
      bytes.push_back(byte);
  }
  if (packer.Flush(byte))
    bytes.push_back(byte);
  return bytes;
}

TEST(Adpcm, StepUpThenHoldGivesSeventyAndSeven) {
  // The codes are 0, 7 and 7: the jump of 72 is beyond the reach of step 1 and the remaining 65
  // beyond that of step 2, so m saturates twice. The first code sits in the low nibble, giving
  // 0x70, and the odd third one is flushed as 0x07.
  EXPECT_EQ(Adpcm({128, 200, 200}), (std::vector<uint8_t>{0x70, 0x07}));
}

TEST(Adpcm, SilenceStaysZeroWithStepOne) {
  EXPECT_EQ(Adpcm(std::vector<uint8_t>(6, 128)), std::vector<uint8_t>(3, 0x00));
}

TEST(Adpcm, FullNegativeSwingIsCodeFifteenAndStepDoublesOnlyAboveFour) {
  AdpcmEncoder encoder;
  EXPECT_EQ(encoder.Encode(0), 15);    // d = -128, m = 7, p = 121, step 1 -> 2
  EXPECT_EQ(encoder.Encode(121), 0);   // m = 0 still adds step / 2: p = 122; step back to 1
  EXPECT_EQ(encoder.Encode(126), 4);   // m = 4 keeps step 1: p = 126
  EXPECT_EQ(encoder.Encode(131), 5);   // m = 5 doubles the step: p = 131
  EXPECT_EQ(encoder.Encode(131), 0);   // p = 132, step 1 again
  EXPECT_EQ(encoder.Encode(130), 10);  // d = -2 with step 1: sign bit + 2
}

TEST(Adpcm, PredictionClampsAtTheRails) {
  AdpcmEncoder encoder;
  // 64 samples leave room to climb from 128 to 255. A prediction that wrapped to a small value
  // would leave a large positive difference and a nonzero code.
  for (int i = 0; i < 64; ++i)
    encoder.Encode(255);
  EXPECT_EQ(encoder.Encode(255), 0) << "prediction must settle on 255, not overflow";
}

Eq01Tables StandardTables() {
  Eq01Tables tables;
  EXPECT_EQ(build_eq01_tables(5, 26, tables), 0);
  return tables;
}

TEST(Eq01Tables, EncodeRangesMatchTheReferenceTable) {
  // Each entry is the lowest sample of its code's range, which ends just below the next entry;
  // code 31 runs to 255, so the loop covers all 256 samples. Code 16 holds 128 alone.
  const int first_value[32] = {0,   14,  36,  54,  69,  81,  91,  99,  105, 110, 115,
                               118, 121, 123, 125, 127, 128, 129, 130, 132, 134, 137,
                               140, 144, 149, 155, 163, 173, 185, 200, 218, 242};
  Eq01Tables tables = StandardTables();
  EXPECT_EQ(tables.level_count, 32);
  for (int code = 0; code < 32; ++code) {
    int last = code == 31 ? 255 : first_value[code + 1] - 1;
    for (int value = first_value[code]; value <= last; ++value)
      ASSERT_EQ(tables.encode[value], code) << "sample " << value;
  }
}

TEST(Eq01Tables, DecodeBytesMatchTheReferenceTable) {
  // Each code decodes to the end of its range farthest from 128: code 3 (54 to 68) gives 54, code
  // 28 (185 to 199) gives 199.
  const std::vector<uint8_t> expected = {0,   14,  36,  54,  69,  81,  91,  99,  105, 110, 115,
                                         118, 121, 123, 125, 127, 128, 129, 131, 133, 136, 139,
                                         143, 148, 154, 162, 172, 184, 199, 217, 241, 255};
  Eq01Tables tables = StandardTables();
  EXPECT_EQ(std::vector<uint8_t>(tables.decode.begin(), tables.decode.begin() + 32), expected);
}

TEST(Eq01Tables, UnsupportedBitsFailAndLeaveSilenceOnly) {
  Eq01Tables tables;
  EXPECT_EQ(build_eq01_tables(0, 0, tables), -1);
  EXPECT_EQ(tables.level_count, 0);
  EXPECT_EQ(tables.decode[0], 128);
  for (int i = 1; i < 256; ++i)
    ASSERT_EQ(tables.decode[i], 0);
}

TEST(Eq01Tables, WiderEncodersKeepMiddleCodeForSilence) {
  for (int bits = 6; bits <= 8; ++bits) {
    Eq01Tables tables;
    ASSERT_EQ(build_eq01_tables(bits, 26, tables), 0);
    int middle = tables.level_count / 2;
    EXPECT_EQ(tables.encode[128], middle);
    EXPECT_EQ(tables.encode[0], 0);
    EXPECT_EQ(tables.encode[255], tables.level_count - 1);
    EXPECT_EQ(tables.decode[middle], 128);
  }
}

std::vector<uint8_t> Eq01Block(const std::vector<uint8_t>& samples) {
  Eq01Tables tables = StandardTables();
  Eq01Packer packer;
  std::vector<uint8_t> bytes;
  for (uint8_t sample : samples) {
    if (packer.Add(tables.encode[sample]))
      bytes.insert(bytes.end(), packer.Block().begin(), packer.Block().end());
  }
  if (packer.HasPartialBlock())
    bytes.insert(bytes.end(), packer.Block().begin(), packer.Block().end());
  return bytes;
}

TEST(Eq01Packer, EightSamplesPackIntoOneFiveByteBlock) {
  // The codes are 0, 31, 16, 15, 17, 3, 28 and 7. Their lowest bits set bits 1, 3, 4, 5 and 7 of
  // byte 0 (0xBA); halved, they give the nibbles 0, 15, 8, 7, 8, 1, 14 and 3, so byte 1 is 0xF0.
  EXPECT_EQ(Eq01Block({0, 255, 128, 127, 129, 64, 192, 100}),
            (std::vector<uint8_t>{0xBA, 0xF0, 0x78, 0x18, 0x3E}));
}

TEST(Eq01Packer, SilenceAndPartialBlocksUseTheMiddleCode) {
  // Code 16 is even and halves to 8, hence a zero first byte and 0x88 in the other four.
  EXPECT_EQ(Eq01Block(std::vector<uint8_t>(8, 128)),
            (std::vector<uint8_t>{0x00, 0x88, 0x88, 0x88, 0x88}));
  // One sample 0 (code 0): nibble 0 in the low half, the rest still read as code 16.
  EXPECT_EQ(Eq01Block({0}), (std::vector<uint8_t>{0x00, 0x80, 0x88, 0x88, 0x88}));
}

}  // namespace
}  // namespace chipencode
