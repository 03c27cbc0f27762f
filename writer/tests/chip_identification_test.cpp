#include "chips/chip_identification.h"

#include <gtest/gtest.h>

#include <string>

namespace writer {
namespace {

struct NameCase {
  std::string argument;
  uint8_t detection_byte;
  bool forced;
};

class MatchChipNameTest : public testing::TestWithParam<NameCase> {};

// Catches a wrong search order, a case-sensitive compare or a whole-string compare.
TEST_P(MatchChipNameTest, GivesDetectionByteOfFirstNameTheArgumentBeginsWith) {
  const NameCase& c = GetParam();
  const ChipNameMatch match = MatchChipName(c.argument);
  EXPECT_EQ(match.detection_byte, c.detection_byte) << c.argument;
  EXPECT_EQ(match.forced, c.forced) << c.argument;
}

INSTANTIATE_TEST_SUITE_P(
    Names, MatchChipNameTest,
    testing::Values(NameCase{"_Nzz85", 0x28, true}, NameCase{"_nzz85", 0x28, true},
                    NameCase{"_NZZ85", 0x28, true}, NameCase{"_Nzz777", 0x62, true},
                    NameCase{"_Nzz1004", 0xFF, true}, NameCase{"_Nzz34112", 0x8C, true},
                    NameCase{"_Nzz170", 0x4A, true}, NameCase{"_Nzz21", 0x00, true},
                    NameCase{"_Nzz42", 0x18, true}, NameCase{"_Nzz1", 0x5A, false},
                    NameCase{"", 0x5A, false}, NameCase{"Nzz85", 0x5A, false}));

TEST(ChipForDetectionByte, SelectsRowsTwoToSevenAndNothingElse) {
  const struct {
    uint8_t byte;
    uint32_t command_id;
  } rows[] = {{0xFF, 0x81}, {0x00, 0x82}, {0x18, 0x83}, {0x28, 0x84}, {0x4A, 0x85}, {0x8C, 0x86}};
  for (const auto& row : rows) {
    const ChipRecord* chip = ChipForDetectionByte(row.byte);
    ASSERT_NE(chip, nullptr) << int{row.byte};
    EXPECT_EQ(chip->command_id, row.command_id);
  }
  for (int byte : {0x5A, 0x62, 0x01, 0x80}) {
    EXPECT_EQ(ChipForDetectionByte(static_cast<uint8_t>(byte)), nullptr) << byte;
  }
}

TEST(ChipForDetectionByte, NamesAndBytesAgreeOnTheChip) {
  const ChipRecord* chip = ChipForDetectionByte(MatchChipName("_Nzz341").detection_byte);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip, &DefaultChip());
  EXPECT_EQ(chip->label, "   _Nzz34112  ");
}

TEST(LookUpChip, LowersEndToTheChipsHighestAddress) {
  uint32_t end = 0xFFFFF;
  ChipLookup lookup;
  ASSERT_TRUE(LookUpChip(*ChipForDetectionByte(0x00), 0, end, lookup));
  EXPECT_EQ(end, 0xFFFFu);
  EXPECT_EQ(lookup.size, 65536u);
  EXPECT_EQ(lookup.command_id, 0x82u);
  EXPECT_EQ(lookup.label, "   _Nzz2104   ");
}

TEST(LookUpChip, NeverRaisesEnd) {
  uint32_t end = 0x1234;
  ChipLookup lookup;
  ASSERT_TRUE(LookUpChip(DefaultChip(), 0, end, lookup));
  EXPECT_EQ(end, 0x1234u);
}

TEST(LookUpChip, FailsForStartBeyondChipOrEnd) {
  ChipLookup lookup;
  uint32_t end = 0xFFFFF;
  EXPECT_FALSE(LookUpChip(*ChipForDetectionByte(0x00), 0x10000, end, lookup));
  end = 0x10;
  EXPECT_FALSE(LookUpChip(DefaultChip(), 0x11, end, lookup));
}

TEST(LookUpChip, RefusesARecordFromOutsideTheTable) {
  const ChipRecord stranger{"NOTHERE", 0x99, 0xFF, "x", 0x99, 0, "", "", ""};
  uint32_t end = 0xFFFFF;
  ChipLookup lookup;
  EXPECT_FALSE(LookUpChip(stranger, 0, end, lookup));
  EXPECT_EQ(end, 0xFFFFFu);
}

}  // namespace
}  // namespace writer
