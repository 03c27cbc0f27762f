/*
 * Checks that ToolCommand keeps two forms of one call in step: Text() with quotes and blanks,
 * Arguments() with the bare strings.
 */
#include <gtest/gtest.h>

#include "toolrunner/tool_runner.h"

namespace workbench {
namespace {

// The shown command line must keep the quoting and blanks of each argument kind.
TEST(ToolCommandTest, ShownTextQuotesPathsAndKeepsWordsBare) {
  ToolCommand linker;
  linker.AddQuotedPath("/kit/bin/voxgen");
  linker.AddQuotedPath("/kit/temp/result.lns");
  linker.AddQuotedPath("/kit/temp/VoxGen.log");
  linker.AddWord("+w", false);
  // Each quoted path brings its own blank, while "+w", added with false, ends the text without
  // one.
  EXPECT_EQ(linker.Text(),
            "\"/kit/bin/voxgen\" \"/kit/temp/result.lns\" \"/kit/temp/VoxGen.log\" +w");

  ToolCommand checker;
  checker.AddQuotedPath("/kit/bin/voxchk");
  checker.AddQuotedPath("/my dir/a.dat");
  checker.AddWord("01F400", true);
  checker.AddQuotedPath("/kit/temp/temp.csm");
  EXPECT_EQ(checker.Text(), "\"/kit/bin/voxchk\" \"/my dir/a.dat\" 01F400 \"/kit/temp/temp.csm\" ");
  // The quotes stay out of the list, and the blank in "/my dir/a.dat" does not split it.
  EXPECT_EQ(checker.Arguments(), (std::vector<std::string>{"/kit/bin/voxchk", "/my dir/a.dat",
                                                           "01F400", "/kit/temp/temp.csm"}));
}

// The folder brings its own slash, as the parts are joined unchanged.
TEST(ToolCommandTest, QuotedShortPathIsFolderAndNameInQuotesWithBlank) {
  EXPECT_EQ(QuotedShortPath("/opt/kit/", "bin/qv7gen"), "\"/opt/kit/bin/qv7gen\" ");
}

}  // namespace
}  // namespace workbench
