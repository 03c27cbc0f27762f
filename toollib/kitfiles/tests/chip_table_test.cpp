#include "kitfiles/chip_table.h"

#include <gtest/gtest.h>

#include <set>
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

// Catches an edit of the table that makes a lookup ambiguous: two rows with one part code,
// detection byte or family code, a family code that begins another (the writer matches names
// by their beginning), or the unlisted name's byte selecting a chip.
TEST(ChipTableTest, EveryLookUpKeyIsUnique) {
  std::set<std::string_view> part_codes;
  std::set<int> detection_bytes;
  for (const Chip& chip : kChips) {
    EXPECT_TRUE(part_codes.insert(chip.part_code).second) << chip.part_code;
    EXPECT_EQ(chip.part_code.size(), 7u) << chip.part_code;
    if (chip.detection_byte) {
      EXPECT_TRUE(detection_bytes.insert(*chip.detection_byte).second) << chip.part_code;
    }
    for (const Chip& other : kChips) {
      if (&other == &chip || chip.family_code.empty())
        continue;
      EXPECT_NE(other.family_code.substr(0, chip.family_code.size()), chip.family_code)
          << chip.family_code << " begins " << other.family_code;
    }
  }
  EXPECT_EQ(ChipForDetectionByte(kUnlistedChipDetectionByte), nullptr);
  EXPECT_EQ(ChipOfFamilyCode(kUnlistedChipName), nullptr);
  EXPECT_EQ(kDefaultChip.Size(), 0x100000u) << "the largest chip";
}

}  // namespace
}  // namespace kitfiles
