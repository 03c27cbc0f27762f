#include "kitfiles/chip_families.h"

#include <gtest/gtest.h>

namespace kitfiles {
namespace {

struct StartCase {
  const char* text;
  const char* section;  // "" for none
};

// The header text holds the code followed by free text; "_Nzz341" is the one seven-character
// code, so a reader that compares six characters only would take "_Nzz34..." for unknown.
TEST(ChipFamiliesTest, FamilyFromTheStartOfHeaderText) {
  const StartCase cases[] = {
      {"_Nzz10", "Z1"},        {"_Nzz21 text", "Z2"}, {"_Nzz42", "Z3"}, {"_Nzz85xyz", "Z4"},
      {"_Nzz3411 chip", "Z6"}, {"_Nzz34", ""},        {"_Nzz", ""},     {"", ""},
      {" _Nzz10", ""},         {"_nzz10", ""},        {"_Nzz170", ""},
  };
  for (const StartCase& row : cases) {
    const ChipFamily* family = FamilyAtStartOf(row.text);
    EXPECT_EQ(family ? family->section : "", std::string_view(row.section)) << row.text;
  }
}

TEST(ChipFamiliesTest, SectionsAndCodesPairOneToOne) {
  for (const ChipFamily& family : kChipFamilies) {
    EXPECT_EQ(FamilyOfSection(family.section), &family);
    EXPECT_EQ(FamilyOfCode(family.code), &family);
  }
  EXPECT_EQ(FamilyOfSection("Z5"), nullptr);
  EXPECT_EQ(FamilyOfCode("_Nzz3411"), nullptr);
  EXPECT_EQ(FamilyOfCode("_Nzz1"), nullptr);
}

}  // namespace
}  // namespace kitfiles
