/*
 * Feeds short INI texts to IniFile::Parse and checks what the read calls give back. Rows of the
 * two tables are parsed into a fresh IniFile and read with a default that occurs in none of the
 * texts, so a failed lookup cannot pass for a value. The plain tests at the end cover unreadable
 * paths, flags and text padding.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include "core/text_util.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

struct StringCase {
  const char* text;
  const char* section;
  const char* entry;
  const char* expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StringCase; without it a failing row prints as raw bytes.
void PrintTo(const StringCase& row, std::ostream* out) { *out << row.section << "/" << row.entry; }

class IniStringTest : public ::testing::TestWithParam<StringCase> {};

// Catches readers that differ from the profile rules the kit's files rely on.
TEST_P(IniStringTest, FollowsProfileSemantics) {
  const StringCase& row = GetParam();
  IniFile file;
  file.Parse(row.text);
  EXPECT_EQ(file.ReadString(row.section, row.entry, "<default>"), row.expected);
}

// Only the outer pair of quotes is dropped, and only the first equals sign splits, so A=x=y gives
// x=y. An empty value counts as found, while an entry before the first section, or below a header
// without its closing bracket, gives the default.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniStringTest,
    ::testing::Values(StringCase{"[System]\r\nSwVer=V1\r\n", "System", "SwVer", "V1"},
                      StringCase{"[SYSTEM]\nswver = V1 \n", "system", "SWVER", "V1"},
                      StringCase{"[S]\rA=1\rB=2\r", "S", "B", "2"},
                      StringCase{"[S]\nA=\"quoted value\"\n", "S", "A", "quoted value"},
                      StringCase{"[S]\nA=\"inner\" text\"\n", "S", "A", "inner\" text"},
                      StringCase{"[S]\nA=x=y\n", "S", "A", "x=y"},
                      StringCase{"[S]\nA=first\nA=second\n", "S", "A", "first"},
                      StringCase{"[S]\nA=\n", "S", "A", ""},
                      StringCase{"[S]\nA=1 ; not a comment\n", "S", "A", "1 ; not a comment"},
                      StringCase{"[S]\nA=1\n", "T", "A", "<default>"},
                      StringCase{"A=1\n[S]\n", "S", "A", "<default>"},
                      StringCase{"\xEF\xBB\xBF[S]\nA=bom\n", "S", "A", "bom"},
                      StringCase{"[S\nA=1\n", "S", "A", "<default>"},
                      StringCase{"\x01\xff\n[S]\nA=1", "S", "A", "1"}));

struct IntegerCase {
  const char* value;
  int32_t expected;
};
void PrintTo(const IntegerCase& row, std::ostream* out) { *out << '"' << row.value << '"'; }

class IniIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

// Catches integer parsing that accepts partial numbers or rejects the hex forms.
TEST_P(IniIntegerTest, AcceptsOnlyWholeNumbers) {
  IniFile file;
  // The empty row becomes an entry that is present but has no value, and it must still give -99.
  file.Parse(std::string("[S]\nN=") + GetParam().value + "\n");
  EXPECT_EQ(file.ReadInteger("S", "N", -99), GetParam().expected);
}

// 0x1F is 1*16 + 15 = 31 and $10 is 16. 99999999999 exceeds the int32_t maximum of 2147483647, so
// it gives the default instead of a wrapped number.
INSTANTIATE_TEST_SUITE_P(Rules, IniIntegerTest,
                         ::testing::Values(IntegerCase{"147", 147}, IntegerCase{"-5", -5},
                                           IntegerCase{"+7", 7}, IntegerCase{"0x1F", 31},
                                           IntegerCase{"$10", 16}, IntegerCase{"12abc", -99},
                                           IntegerCase{"", -99}, IntegerCase{"abc", -99},
                                           IntegerCase{"99999999999", -99},
                                           IntegerCase{"2147483647", 2147483647}));

TEST(IniFileTest, MissingFileOrFolderGivesDefaults) {
  testing::ScratchFolder folder;
  EXPECT_EQ(IniFile(folder.File("absent.ini")).ReadString("S", "A", "d"), "d");
  EXPECT_EQ(IniFile(folder.Path()).ReadInteger("S", "A", 4), 4);
}

TEST(IniFileTest, FlagIsNonZeroInteger) {
  IniFile file;
  file.Parse("[S]\nOn=2\nOff=0\nBad=yes\n");
  // The defaults for On and Off are the opposite of the expected results, so only the stored
  // integer can satisfy these checks; yes is no integer, so Bad takes its default.
  EXPECT_TRUE(file.ReadFlag("S", "On", false));
  EXPECT_FALSE(file.ReadFlag("S", "Off", true));
  EXPECT_TRUE(file.ReadFlag("S", "Bad", true));
}

TEST(TextUtilTest, PaddingNeverCutsLongerText) {
  EXPECT_EQ(PadLeft("(192000)", 8), "(192000)");
  EXPECT_EQ(PadLeft("(1920000)", 8), "(1920000)");
  EXPECT_EQ(PadLeft("I0001", 8), "   I0001");
  EXPECT_EQ(PadRight("8-bit PCM", 14), "8-bit PCM     ");
}

}  // namespace
}  // namespace workbench
