#include "ini_table.h"

#include <gtest/gtest.h>

namespace kitdata {
namespace {

// The generator and its tests read INI files as the workbench will: a difference here would
// let a kit file pass our tests and still read differently in the workbench.
TEST(IniTable, FollowsTheProfileReadingRules) {
  const IniTable ini = IniTable::Parse(
      "[Sec]\r\nName = value with blanks  \r\nname=second wins not\r\n"
      "Quoted=\" keeps blanks \"\nInner=say \"hi\" there\rEmpty=\n[sec]\nLater=merged\n"
      "no equals sign here\n[Other]\nHex=0x1F\nDollar=$10\nSigned=-12\nBad=12a\n");
  EXPECT_EQ(ini.Text("SEC", "NAME"), "value with blanks");
  EXPECT_EQ(ini.Text("Sec", "Quoted"), " keeps blanks ");
  EXPECT_EQ(ini.Text("Sec", "Inner"), "say \"hi\" there");
  EXPECT_EQ(ini.Find("Sec", "Empty"), std::optional<std::string>(""));
  EXPECT_EQ(ini.Text("Sec", "Later"), "merged");
  EXPECT_EQ(ini.Text("Sec", "Missing", "fallback"), "fallback");
  EXPECT_EQ(ini.Integer("Other", "Hex", 0), 31);
  EXPECT_EQ(ini.Integer("Other", "Dollar", 0), 16);
  EXPECT_EQ(ini.Integer("Other", "Signed", 0), -12);
  EXPECT_EQ(ini.Integer("Other", "Bad", 7), 7);
  EXPECT_EQ(ini.Sections().size(), 2u);
}

TEST(IniTable, HexDigitsRejectPrefixesAndJunk) {
  EXPECT_EQ(ParseHexDigits("A00"), 0xA00);
  EXPECT_EQ(ParseHexDigits("600"), 0x600);
  EXPECT_FALSE(ParseHexDigits("0x600"));
  EXPECT_FALSE(ParseHexDigits(""));
  EXPECT_FALSE(ParseHexDigits("60 0"));
  EXPECT_FALSE(ParseHexDigits("FFFFFFFFFFFFFFFFFFFF"));
}

}  // namespace
}  // namespace kitdata
