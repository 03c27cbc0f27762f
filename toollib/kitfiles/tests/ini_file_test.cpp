/*
 * Checks the INI reader against short texts held in memory and, where loading itself matters,
 * against paths in the test's temporary folder. Two tables drive the string and integer rules,
 * with a default that no row expects from a good parse, so a value and a fallback cannot be
 * mistaken for each other. The remaining tests cover merged sections, load failures, flags and
 * bare hex digits.
 */
#include "kitfiles/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kitfiles {
namespace {

struct StringCase {
  const char* text;
  const char* section;
  const char* entry;
  const char* expected;
};
// googletest finds PrintTo by argument-dependent look-up and shows a failing row by its section
// and entry.
void PrintTo(const StringCase& row, std::ostream* out) { *out << row.section << "/" << row.entry; }

class IniStringTest : public ::testing::TestWithParam<StringCase> {};

// The generator writes the kit's INI files and the workbench reads them with this one reader;
// a rule that differs from the profile semantics would make a kit file read differently.
TEST_P(IniStringTest, FollowsProfileSemantics) {
  const StringCase& row = GetParam();
  EXPECT_EQ(IniFile::FromText(row.text).ReadString(row.section, row.entry, "<default>"),
            row.expected);
}

// A lone carriage return ends a line just as a line feed does. Only the outer pair of quotes goes,
// so a quote inside the value stays. In the repeated-section rows [s] reopens [S]: B is found
// there, while a=second does not replace A=first. In the rows that give the default, the entry
// stands before the first header, follows a header without its closing bracket, or is asked for in
// a section that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniStringTest,
    ::testing::Values(StringCase{"[System]\r\nSwVer=V1\r\n", "System", "SwVer", "V1"},
                      StringCase{"[SYSTEM]\nswver = V1 \n", "system", "SWVER", "V1"},
                      StringCase{"[S]\rA=1\rB=2\r", "S", "B", "2"},
                      StringCase{"[S]\nA=\"quoted value\"\n", "S", "A", "quoted value"},
                      StringCase{"[S]\nA=\" keeps blanks \"\n", "S", "A", " keeps blanks "},
                      StringCase{"[S]\nA=\"inner\" text\"\n", "S", "A", "inner\" text"},
                      StringCase{"[S]\nA=say \"hi\" there\n", "S", "A", "say \"hi\" there"},
                      StringCase{"[S]\nA=x=y\n", "S", "A", "x=y"},
                      StringCase{"[S]\nA=first\nA=second\n", "S", "A", "first"},
                      StringCase{"[S]\nA=first\n[s]\na=second\nB=later\n", "S", "B", "later"},
                      StringCase{"[S]\nA=first\n[s]\na=second\n", "S", "A", "first"},
                      StringCase{"[S]\nA=\n", "S", "A", ""},
                      StringCase{"[S]\nA=1 ; not a comment\n", "S", "A", "1 ; not a comment"},
                      StringCase{"[S]\nA=1\n", "T", "A", "<default>"},
                      StringCase{"A=1\n[S]\n", "S", "A", "<default>"},
                      StringCase{"\xEF\xBB\xBF[S]\nA=bom\n", "S", "A", "bom"},
                      StringCase{"[S\nA=1\n", "S", "A", "<default>"},
                      StringCase{"[S]\nno equals sign\nA=1\n", "S", "A", "1"},
                      StringCase{"\x01\xff\n[S]\nA=1", "S", "A", "1"}));

struct IntegerCase {
  const char* value;
  int32_t expected;
};
void PrintTo(const IntegerCase& row, std::ostream* out) { *out << '"' << row.value << '"'; }

class IniIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

// Catches integer parsing that accepts partial numbers, rejects the hex forms or wraps a value
// outside 32 bits instead of giving the default.
TEST_P(IniIntegerTest, AcceptsOnlyWhole32BitNumbers) {
  const IniFile file = IniFile::FromText(std::string("[S]\nN=") + GetParam().value + "\n");
  EXPECT_EQ(file.ReadInteger("S", "N", -99), GetParam().expected);
}

// 99999999999 fits the 64-bit parse and fails the 32-bit range check, while the longer run of
// nines already stops at the parser's own limit. The lowest value is written as -2147483647 - 1
// because 2147483648 alone does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniIntegerTest,
    ::testing::Values(IntegerCase{"147", 147}, IntegerCase{"-5", -5}, IntegerCase{"+7", 7},
                      IntegerCase{"0x1F", 31}, IntegerCase{"0X1f", 31}, IntegerCase{"$10", 16},
                      IntegerCase{"-0x10", -16}, IntegerCase{"12abc", -99}, IntegerCase{"", -99},
                      IntegerCase{"abc", -99}, IntegerCase{"0x", -99}, IntegerCase{"$", -99},
                      IntegerCase{"99999999999", -99}, IntegerCase{"0x80000000", -99},
                      IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", -2147483647 - 1},
                      IntegerCase{"99999999999999999999999", -99}));

TEST(IniFileTest, SectionsNamedTwiceAreOneInFileOrder) {
  const IniFile file = IniFile::FromText("[Sec]\nA=1\n[Other]\nB=2\n[SEC]\nC=3\nA=4\n");
  ASSERT_EQ(file.Sections().size(), 2u);
  EXPECT_EQ(file.Sections()[0].name, "Sec");
  const IniFile::Section* section = file.FindSection("sec");
  ASSERT_NE(section, nullptr);
  // The entries are A=1, C=3 and A=4: the list keeps the repeated A that look-ups skip.
  ASSERT_EQ(section->entries.size(), 3u);
  EXPECT_EQ(section->entries[1].name, "C");
  EXPECT_EQ(file.FindSection("Missing"), nullptr);
  EXPECT_TRUE(file.HasEntry("SEC", "c"));
  EXPECT_EQ(file.Find("Sec", "A"), std::optional<std::string>("1"));
}

TEST(IniFileTest, MissingFileOrFolderGivesDefaultsAndIsNotLoaded) {
  const std::filesystem::path folder = ::testing::TempDir();
  EXPECT_FALSE(IniFile((folder / "kitfiles_absent.ini").string()).Loaded());
  EXPECT_EQ(IniFile((folder / "kitfiles_absent.ini").string()).ReadString("S", "A", "d"), "d");
  // A folder exists but is no regular file, so it is refused like a missing one.
  EXPECT_EQ(IniFile(folder.string()).ReadInteger("S", "A", 4), 4);
  EXPECT_FALSE(IniFile::Load(folder.string()));
}

TEST(IniFileTest, ReadsAFileFromDisk) {
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "kitfiles_read.ini";
  // The temporary stream closes at the end of this statement, so the whole text is written before
  // Load opens the file.
  std::ofstream(path, std::ios::binary) << "[Info]\r\nFileNo=3\r\n";
  const std::optional<IniFile> file = IniFile::Load(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->ReadInteger("info", "fileno", 0), 3);
}

TEST(IniFileTest, FlagIsNonZeroInteger) {
  const IniFile file = IniFile::FromText("[S]\nOn=2\nOff=0\nBad=yes\n");
  // For On and Off the default is the opposite of the stored flag, so a reader that ignored the
  // entry would fail. Bad holds no number, and there the default itself is the answer.
  EXPECT_TRUE(file.ReadFlag("S", "On", false));
  EXPECT_FALSE(file.ReadFlag("S", "Off", true));
  EXPECT_TRUE(file.ReadFlag("S", "Bad", true));
}

TEST(IniFileTest, HexDigitsRejectPrefixesAndJunk) {
  EXPECT_EQ(ParseHexDigits("A00"), 0xA00);
  EXPECT_EQ(ParseHexDigits("600"), 0x600);
  EXPECT_FALSE(ParseHexDigits("0x600"));
  EXPECT_FALSE(ParseHexDigits(""));
  EXPECT_FALSE(ParseHexDigits("60 0"));
  EXPECT_FALSE(ParseHexDigits("-600"));
  // Twenty F digits are 80 bits, past the 2^62 limit.
  EXPECT_FALSE(ParseHexDigits("FFFFFFFFFFFFFFFFFFFF"));
}

}  // namespace
}  // namespace kitfiles
