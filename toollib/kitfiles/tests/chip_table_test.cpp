#include "kitfiles/chip_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kitfiles {
namespace {

struct StartCase {
  const char* text;
  const char* section;  // "" for none
};

// The header text holds the code followed by free text; "_Nzz341" is the one seven-character
// code, so a reader that compares six characters only would take "_Nzz34..." for unknown.
// "_Nzz170" is a chip but no family the kit builds images for.
TEST(ChipTableTest, FamilyFromTheStartOfHeaderText) {
  const StartCase cases[] = {
      {"_Nzz10", "Z1"},        {"_Nzz21 text", "Z2"}, {"_Nzz42", "Z3"}, {"_Nzz85xyz", "Z4"},
      {"_Nzz3411 chip", "Z6"}, {"_Nzz34", ""},        {"_Nzz", ""},     {"", ""},
      {" _Nzz10", ""},         {"_nzz10", ""},        {"_Nzz170", ""},
  };
  for (const StartCase& row : cases) {
    const Chip* family = FamilyAtStartOf(row.text);
    EXPECT_EQ(family ? family->section : "", std::string_view(row.section)) << row.text;
  }
}

TEST(ChipTableTest, SectionsAndCodesPairOneToOne) {
  int families = 0;
  for (const Chip& chip : kChips) {
    if (chip.section.empty())
      continue;
    ++families;
    EXPECT_EQ(FamilyOfSection(chip.section), &chip);
    EXPECT_EQ(FamilyOfCode(chip.family_code), &chip);
  }
  EXPECT_EQ(families, 5);
  EXPECT_EQ(FamilyOfSection("Z5"), nullptr);
  EXPECT_EQ(FamilyOfSection(""), nullptr);
  EXPECT_EQ(FamilyOfCode("_Nzz3411"), nullptr);
  EXPECT_EQ(FamilyOfCode("_Nzz1"), nullptr);
  EXPECT_EQ(FamilyOfCode("_Nzz170"), nullptr) << "a chip, but not a family";
  EXPECT_EQ(ChipOfFamilyCode("_Nzz170"), &kChips[5]);
  EXPECT_EQ(ChipOfFamilyCode(""), nullptr);
}

TEST(ChipTableTest, TheDefaultChipIsTheLargest) {
  EXPECT_EQ(kDefaultChip.Size(), 0x100000u);
  EXPECT_EQ(ChipForDetectionByte(kUnlistedChipDetectionByte), nullptr);
  EXPECT_EQ(ChipOfFamilyCode(kUnlistedChipName), nullptr);
}

}  // namespace
}  // namespace kitfiles
