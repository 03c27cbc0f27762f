/*
 * Checks how the pipeline reads a finished image: the family code in its header text, and the
 * checksum that voxchk reports for it. The family tests write small images byte by byte. The
 * CheckImage tests set the fake checker's exit code or report and expect either four checksum
 * digits or a message for the user.
 */
#include "testing/pipeline_fixture.h"

namespace workbench {
namespace {

using namespace workbench::testing;

namespace fs = std::filesystem;

struct FamilyCase {
  std::string name;
  std::string file_bytes;
  // The code expected from the header, or empty when none may be found.
  std::string family;
};

class ReadImageFamilyTest : public PipelineTest,
                            public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(ReadImageFamilyTest, FamilyCodeFromHeaderText) {
  const fs::path dat = root_ / "image.dat";
  WriteFileBytes(dat, GetParam().file_bytes);
  EXPECT_EQ(ReadImageFamily(dat.string()), GetParam().family);
}

// The header text starts after these 32 bytes. The BeforeText case puts a code inside them, where
// it must not be found.
const std::string kPrefix(32, '\xff');

// Known codes are matched at any place in the text: "_Nzz3411" gives "_Nzz341" and drops the last
// digit, while "_Nzz34" matches none. A zero byte ends the text, and so does the end of the block
// read. AfterZero passes the length 8 because the string would otherwise stop at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Headers, ReadImageFamilyTest,
    ::testing::Values(FamilyCase{"Six", kPrefix + "_Nzz85 text", "_Nzz85"},
                      FamilyCase{"Seven", kPrefix + "_Nzz3411", "_Nzz341"},
                      FamilyCase{"Inside", kPrefix + "abc _Nzz10", "_Nzz10"},
                      FamilyCase{"Unknown", kPrefix + "_Nzz34", ""},
                      FamilyCase{"NoCode", kPrefix + "Nzz10", ""},
                      FamilyCase{"AfterZero", kPrefix + std::string("x\0_Nzz21", 8), ""},
                      FamilyCase{"PastBlock", kPrefix + std::string(512, 'x') + "_Nzz21", ""},
                      FamilyCase{"BeforeText", "_Nzz21" + std::string(40, '\0'), ""},
                      FamilyCase{"Short", "_Nzz", ""}, FamilyCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

TEST_F(PipelineTest, MissingImageHasNoFamily) {
  EXPECT_EQ(ReadImageFamily((root_ / "none.dat").string()), "");
}

class CheckImageTest : public PipelineTest {
 protected:
  // The space makes missing quotes show in the command line. The tests do not create this file, as
  // the fake checker answers without it.
  std::string Dat() const { return (root_ / "a b.dat").string(); }
};

TEST_F(CheckImageTest, ChecksumDigitsComeFromTheReport) {
  const ImageCheck check = pipeline_.CheckImage(Dat(), "01F400");
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.text, "1A2B");
  // Paths are quoted, the ROM size is not, and the line ends with a space.
  EXPECT_EQ(runner_.ToolCommandLine(), "\"" + Folder() + "bin/voxchk\" \"" + Dat() +
                                           "\" 01F400 \"" + Temp("temp.csm").string() + "\" ");
}

TEST_F(CheckImageTest, NullRomSizeFailsAtOnce) {
  // "NULL" is the text for an unknown ROM size; it must be caught before a process is started.
  const ImageCheck check = pipeline_.CheckImage(Dat(), "NULL");
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.text, "Check Sum Failed!");
  EXPECT_FALSE(fs::exists(Temp("voxchk.args")));
}

TEST_F(CheckImageTest, CheckerFailureGivesCheckSumFailed) {
  // The user sees one text for every checker failure, including a run that gave no exit code and,
  // below, a checker that cannot be started.
  for (int code : {-2, -4, -5, kToolNoExitCode}) {
    SetToolExit("voxchk", code);
    EXPECT_EQ(pipeline_.CheckImage(Dat(), "01F400").text, "Check Sum Failed!") << code;
  }
  fs::remove(folder_ / "bin" / "voxchk");
  EXPECT_EQ(pipeline_.CheckImage(Dat(), "01F400").text, "Check Sum Failed!");
}

// An old report must not be read as this run's: the report is emptied before the checker runs.
TEST_F(CheckImageTest, StaleReportIsNotReadAgain) {
  WriteFileBytes(Temp("temp.csm"), "Check Sum: [DEAD] Verify OK.\n");
  // An empty fake report makes this run write nothing, so "DEAD" could only come from the old
  // file.
  WriteFileBytes(Temp("fake.report"), "");
  const ImageCheck check = pipeline_.CheckImage(Dat(), "01F400");
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.text, "DAT file load error!");
}

// A report without four checksum digits is a failure, whatever the length of the message text.
TEST_F(CheckImageTest, ReportWithoutChecksumIsLoadError) {
  // Four letters, as long as a checksum, so code that told success from failure by the text's
  // length would be caught.
  SetMessage("Msg026", "Oops");
  // No checksum at all, one cut off after two digits, and four characters that are not hex digits.
  for (const char* report : {"nothing here\n", "Check Sum: [1A", "Check Sum: [zzzz] Verify OK."}) {
    WriteFileBytes(Temp("fake.report"), report);
    const ImageCheck check = pipeline_.CheckImage(Dat(), "01F400");
    EXPECT_FALSE(check.ok) << report;
    EXPECT_EQ(check.text, "Oops");
  }
}

}  // namespace
}  // namespace workbench
