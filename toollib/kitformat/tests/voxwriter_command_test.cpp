/*
 * Checks the words of a voxwriter call by joining them into a shown command line, and the
 * exit-code table by looking up codes inside and outside it.
 */
#include "kitformat/voxwriter_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitformat/tool_exit_codes.h"

namespace kitformat {
namespace {

// How a shown command line would write the words: paths quoted, blanks where they belong.
std::string Shown(const std::vector<CommandWord>& words) {
  std::string text;
  // A path takes a blank after it whatever its blank_after says, so "x.dat" and _Nzz21 stay apart.
  for (const CommandWord& word : words)
    text += word.is_path ? "\"" + word.text + "\" " : word.text + (word.blank_after ? " " : "");
  return text;
}

TEST(VoxwriterWords, PutsEachPartWhereTheToolReadsIt) {
  struct Case {
    VoxwriterCall call;
    std::string shown;
  };
  const Case cases[] = {
      {{"", "Blank", "", ""}, "Blank "},
      {{"", "Blank", "", "_Nzz10"}, "Blank _Nzz10"},
      {{"", "Program", "/a b/x.dat", "_Nzz85"}, "Program \"/a b/x.dat\" _Nzz85"},
      {{"BOX-A", "Verify", "x.dat", "_Nzz21"}, "--box BOX-A Verify \"x.dat\" _Nzz21"},
      {{"", "Boxes", "", ""}, "Boxes"},
      {{"BOX-B", "Boxes", "", ""}, "--box BOX-B Boxes"},
      {{"", "Boxes", "", "", true}, "Boxes --json"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shown(VoxwriterWords(c.call)), c.shown) << c.shown;
}

TEST(VoxwriterWords, KeepsAPathWithBlanksOneArgument) {
  const std::vector<CommandWord> words = VoxwriterWords({"", "Program", "/my chips/a.dat", ""});
  ASSERT_EQ(words.size(), 2U);
  // The text holds the bare path; quotes are added only where a line is shown.
  EXPECT_EQ(words[1].text, "/my chips/a.dat");
  EXPECT_TRUE(words[1].is_path);
}

TEST(VoxwriterExits, EveryCodeHasOneRowAndAUsageText) {
  for (int code = 0; code >= -7; --code) {
    const VoxwriterExit* exit = VoxwriterExitOf(code);
    // Stops here on a missing row, since the lines below read through the pointer.
    ASSERT_NE(exit, nullptr) << code;
    EXPECT_FALSE(exit->usage_meaning.empty()) << code;
    EXPECT_LE(exit->usage_meaning.size(), 43U) << "does not fit the usage box: " << code;
  }
  // One past the last code, and a number far off, must give nullptr.
  EXPECT_EQ(VoxwriterExitOf(-8), nullptr);
  EXPECT_EQ(VoxwriterExitOf(98), nullptr);
}

}  // namespace
}  // namespace kitformat
