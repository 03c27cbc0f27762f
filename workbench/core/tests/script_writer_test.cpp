/*
 * Checks the script and the voice table that are written for a voice project, down to their
 * blanks, tabs and line ends. Most tests change one thing in a shared two-group project, compose
 * both texts in memory and look for the lines that must differ. The others write Script.txt and
 * Table.txt into a real folder and check the result code together with what is left on disk. A
 * failed check can leave a partly written script behind, whereas a file that cannot be written
 * must keep its old content.
 */
#include "core/script_writer.h"

#include <gtest/gtest.h>

#include "core/text_util.h"
#include "small_disk.h"
#include "testing/test_support.h"
#include "testing/voice_items.h"

namespace workbench {
namespace {

using toolio_testing::SmallDisk;

// The script's rule is a comment line, a semicolon and 79 dashes, so it is 80 characters wide like
// the two rules of the table.
const std::string kDashComment = ";" + std::string(79, '-');
const std::string kDash(80, '-');
const std::string kEquals(80, '=');

// The last line gets its CR LF too, so an expected text built here also demands a line end at the
// end of the file.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// A two-group project on Z1, pack 1, ADPCM, PWM level 1, Offset 600: a raw file, a mute and an
// ADPCM file in group 1 (Edge, Holdable, the mute not busy), group 2 empty.
class TwoGroupScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, "C:\\voice\\hello.wav", 8000));
    project.AddItem(testing::MuteItem("500"));
    project.AddItem(testing::VoiceFileItem(VoiceKind::kCompressed, "C:\\voice\\bye.wav", 16000));
    project.SetGroupCount(2);
    VoiceGroup& first = project.MutableGroup(0);
    first.edge = EdgeMode::kEdge;
    first.hold = HoldMode::kHoldable;
    // Groups and items are counted from 0 here but from 1 in the output: item 0 is I0001 and group
    // 0 is Section[1].
    for (size_t i = 0; i < 3; ++i)
      project.AppendToGroup(0, i);
    // Entries start as busy, so one toggle turns the mute off: its group line ends in ":0" while
    // its neighbours end in ":1".
    project.ToggleBusy(0, 1);
    settings = {"Z1", "1", "600", "VOUT[PWM] - Level 1", "Key Trigger", "Busy Output"};
  }

 public:  // the test bodies' own data
  VoiceProject project;
  ScriptSettings settings;
};

TEST_F(TwoGroupScriptTest, VoiceScriptIsExact) {
  ScriptTexts texts = ComposeScriptTexts(project, settings);
  ASSERT_EQ(texts.result, kScriptWritten);
  // The mute has no rate in the table but is written with 8000 in its group line. Its length is a
  // formula over FS: 500 mS gives 500 * 8000 / 1000 = 4000 samples. The empty second group still
  // needs an entry, so it gets DefSil, the 100 mS silence defined at the top, and does not raise
  // $SbtMax, which stays 1.
  EXPECT_EQ(texts.script, Join({".Define        FS      = 8000",
                                kDashComment,
                                ".Silence       DefSil  = ((100 * FS)/1000)",
                                ".PCM\t\t\t     I0001 \t\t= \"C:\\voice\\hello.wav\"",
                                ".Silence\t\t     I0002\t\t= ((500 * FS)/1000)",
                                ".ADPCM\t\t     I0003\t\t= \"C:\\voice\\bye.wav\"",
                                kDashComment,
                                ".Global         $Rck        = 8000000",
                                ".Global        $Offset = 600h",
                                ".Global        $RampEn = \"No\"",
                                ".Global        $SbtMax = 1",
                                kDashComment,
                                ".Section[1] $Edge   =\t\"Yes\"",
                                ".Section[1] $Hold   =\t\"Yes\"",
                                ".Section[1] $ReTrg  =\t\"No\"",
                                "",
                                ".Section[1] $Groups =    I0001  (8000) :1",
                                ".Section[1] $Groups =    I0002  (8000) :0",
                                ".Section[1] $Groups =    I0003 (16000) :1",
                                kDashComment,
                                ".Section[2] $Edge   =\t\"No\"",
                                ".Section[2] $Hold   =\t\"No\"",
                                ".Section[2] $ReTrg  =\t\"No\"",
                                "",
                                ".Section[2] $Groups =    DefSil  (8000) :0",
                                kDashComment}));
}

TEST_F(TwoGroupScriptTest, VoiceTableIsExactAndFilesMatchTexts) {
  testing::ScratchFolder folder;
  ASSERT_EQ(WriteScriptFiles(project, settings, folder.Path()), kScriptWritten);
  EXPECT_EQ(testing::ReadText(folder.File("Table.txt")),
            Join({"[Source]    [Type]        [Rate]    [File path or Mute time]",
                  kDash,
                  " I0001       8-bit PCM     8000      C:\\voice\\hello.wav",
                  " I0002       Mute          --        Mute: 500 mS",
                  " I0003       4-bit ADPCM   16000     C:\\voice\\bye.wav",
                  kEquals,
                  "Ramp-Type   : VOUT[PWM] - Level 1",
                  "Mode        : Key Trigger(Z121)",
                  "Output      : N.C.",
                  kEquals,
                  "[Group:   1]   [Edge]    [Holdable]    [Non-Retrigger]",
                  kDash,
                  " I0001     C:\\voice\\hello.wav",
                  " I0002     Mute: 500 mS",
                  " I0003     C:\\voice\\bye.wav",
                  kEquals,
                  "[Group:   2]   [Level]   [Unholdable]  [Non-Retrigger]",
                  kDash,
                  " (None)",
                  kEquals}));
  // The written script must equal the composed one byte for byte, so the exact text tested above
  // also holds for the file.
  EXPECT_EQ(testing::ReadText(folder.File("Script.txt")),
            ComposeScriptTexts(project, settings).script);
}

TEST_F(TwoGroupScriptTest, BusyModeShowsPb1Output) {
  // The mode now equals the last settings text from SetUp, and the Output line changes from "N.C."
  // to the busy pin. Pack 2 also changes the program code from Z121 to Z122.
  settings.trigger_mode = "Busy Output";
  settings.pack_number = "2";
  ScriptTexts texts = ComposeScriptTexts(project, settings);
  EXPECT_NE(texts.table.find("Mode        : Busy Output(Z122)\r\nOutput      : Busy-High(PB1)\r\n"),
            std::string::npos);
}

TEST_F(TwoGroupScriptTest, ULawWritesEq01LinesAndEncoder) {
  // The callback takes a path and returns a sample count. A fixed answer is enough here, as the
  // voice paths name no real files.
  project.SetCompression(1, [](const std::string&) { return 16000u; });
  ScriptTexts texts = ComposeScriptTexts(project, settings);
  EXPECT_NE(texts.script.find(".EQ01\t\t         I0003\t\t= \"C:\\voice\\bye.wav\"\r\n"),
            std::string::npos);
  // Both lines are searched as one text, because the encoder line must directly follow the offset
  // line.
  EXPECT_NE(texts.script.find("$Offset = 600h\r\n.Global        $Encoder    = 5 \"EQ01\" 26\r\n"),
            std::string::npos);
  EXPECT_NE(texts.table.find("(Z171)"), std::string::npos);
  // No ADPCM word may remain anywhere in the script: the new format replaces the old voice line
  // and does not add a second one.
  EXPECT_EQ(ComposeScriptTexts(TwoGroupScriptTest::project, settings).script.find("ADPCM"),
            std::string::npos);
}

// "Best quality" adds exactly one line to an ADPCM project's script; "Standard" (the two-group
// script above) and a u-Law project have none, since only ADPCM voices use it.
TEST_F(TwoGroupScriptTest, BestQualityAddsTheSearchLineOnlyForAdpcm) {
  const std::string standard = ComposeScriptTexts(project, settings).script;
  project.SetAdpcmEncoder(1);
  const std::string best = ComposeScriptTexts(project, settings).script;
  const std::string line = ".Global        $Search = 8\r\n";
  // This has to be an ASSERT: the next check cuts the line out at the position found, which would
  // be npos if the line were absent.
  ASSERT_NE(best.find("$Offset = 600h\r\n" + line), std::string::npos) << best;
  // With the search line cut out, the rest must equal the standard script, which proves that
  // nothing else changed.
  EXPECT_EQ(best.substr(0, best.find(line)) + best.substr(best.find(line) + line.size()), standard);
  // The encoder choice stays at 1 here, so the line must vanish because of the format and not
  // because the choice was reset.
  project.SetCompression(1, [](const std::string&) { return 16000u; });
  EXPECT_EQ(ComposeScriptTexts(project, settings).script.find("$Search"), std::string::npos);
}

TEST_F(TwoGroupScriptTest, DacOutputEnablesRamp) {
  settings.voice_output = "COUT[DAC]";
  EXPECT_NE(ComposeScriptTexts(project, settings).script.find("$RampEn = \"Yes\"\r\n"),
            std::string::npos);
}

// Catches a $SbtMax that counts groups instead of naming the highest used one.
TEST_F(TwoGroupScriptTest, SbtMaxIsHighestUsedGroupAndEmptyGroupsStillWritten) {
  project.SetGroupCount(5);
  // Emptying group 1 and filling only group 3 separates the two readings: one group is in use, but
  // the highest used number is 3. The same item is appended twice, and both entries must be
  // written.
  project.MutableGroup(0).entries.clear();
  project.AppendToGroup(2, 0);
  project.AppendToGroup(2, 0);
  std::string script = ComposeScriptTexts(project, settings).script;
  EXPECT_NE(script.find("$SbtMax = 3\r\n"), std::string::npos);
  // Group 5 lies above $SbtMax and is empty, yet its section must still be there with the default
  // silence.
  EXPECT_NE(script.find(".Section[5] $Groups =    DefSil  (8000) :0\r\n"), std::string::npos);
  EXPECT_NE(script.find(".Section[3] $Groups =    I0001  (8000) :1\r\n"
                        ".Section[3] $Groups =    I0001  (8000) :1\r\n"),
            std::string::npos);
}

TEST_F(TwoGroupScriptTest, MuteTypedWithLeadingZeroIsNumberInScriptAndNameInGroups) {
  project.MutableItem(1) = testing::MuteItem("0500");
  // The assignment above replaces the whole item, including its id. The name I0002 is built from
  // the id, so it has to be set again.
  project.MutableItem(1).id = 2;
  ScriptTexts texts = ComposeScriptTexts(project, settings);
  EXPECT_NE(texts.script.find("I0002\t\t= ((500 * FS)/1000)"), std::string::npos);
  EXPECT_NE(texts.table.find(" I0002       Mute          --        Mute: 500 mS\r\n"),
            std::string::npos);
  // The item list and the script show the mute as the number 500, while the group list keeps the
  // text as typed, 0500.
  EXPECT_NE(texts.table.find(" I0002     Mute: 0500 mS\r\n"), std::string::npos);
}

TEST_F(TwoGroupScriptTest, LongRatesAreWrittenWhole) {
  project.MutableItem(0).sample_rate = 192000;
  project.MutableItem(2).sample_rate = 1920000;
  std::string script = ComposeScriptTexts(project, settings).script;
  // The rate field is 8 characters wide. "(192000)" fills it exactly, so no blank is left after
  // the name; "(1920000)" has 9 characters and must push the line wider instead of losing a digit.
  EXPECT_NE(script.find("=    I0001(192000) :1"), std::string::npos);
  EXPECT_NE(script.find("=    I0003(1920000) :1"), std::string::npos);
}

// One way for the script to stop early: the settings, whether the only group is left empty, the
// code expected back, and the last line that Script.txt must hold, given without its line end.
struct FailureCase {
  const char* name;
  ScriptSettings settings;
  bool empty_groups;
  int result;
  const char* last_line;
};
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ScriptFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Catches a missing check, or a check made at another point of the script.
TEST_P(ScriptFailureTest, StopsWithItsCodeAfterTheRightLine) {
  VoiceProject project;
  project.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, "/a.wav", 8000));
  project.SetGroupCount(1);
  if (!GetParam().empty_groups)
    project.AppendToGroup(0, 0);
  testing::ScratchFolder folder;
  EXPECT_EQ(WriteScriptFiles(project, GetParam().settings, folder.Path()), GetParam().result);
  // The script is read although the call failed, as the lines composed before the stop are still
  // written.
  std::string script = testing::ReadText(folder.File("Script.txt"));
  std::string ending = std::string(GetParam().last_line) + "\r\n";
  // Without this check a shorter script would make the unsigned subtraction below wrap around.
  ASSERT_GE(script.size(), ending.size());
  EXPECT_EQ(script.substr(script.size() - ending.size()), ending);
}

// The first three rows each blank one setting and stop at a rule, before any .Global line, so only
// their codes tell them apart. The last row has complete settings and gets as far as $RampEn; it
// stops where $SbtMax would follow, because no group has an entry.
INSTANTIATE_TEST_SUITE_P(
    Checks, ScriptFailureTest,
    ::testing::Values(
        FailureCase{
            "NoSection",
            {"", "1", "600", "COUT[DAC]", "K", "B"},
            false,
            -4,
            ";-------------------------------------------------------------------------------"},
        FailureCase{
            "NoPack",
            {"Z1", "", "600", "COUT[DAC]", "K", "B"},
            false,
            -5,
            ";-------------------------------------------------------------------------------"},
        FailureCase{
            "NoOffset",
            {"Z1", "1", "", "COUT[DAC]", "K", "B"},
            false,
            -6,
            ";-------------------------------------------------------------------------------"},
        FailureCase{"NoEntry",
                    {"Z1", "1", "600", "COUT[DAC]", "K", "B"},
                    true,
                    -7,
                    ".Global        $RampEn = \"Yes\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptWriterTest, UncreatableFilesGiveTheirCodes) {
  testing::ScratchFolder folder;
  VoiceProject project;
  ScriptSettings settings{"Z1", "1", "600", "COUT[DAC]", "K", "B"};
  // The folder is not created on demand: a missing one is reported with the script's code.
  EXPECT_EQ(WriteScriptFiles(project, settings, folder.File("missing")), kScriptCannotCreate);
  std::filesystem::create_directories(folder.File("Table.txt"));
  // The project has no group entry, which would give a code of its own, as the next test shows.
  // The table's code must win, so the failure to create a file takes precedence over the checks on
  // the content.
  EXPECT_EQ(WriteScriptFiles(project, settings, folder.Path()), kTableCannotCreate);
}

// Replacing the files must not turn a linked Script.txt into a file of its own, nor replace a
// folder in the place of Table.txt.
TEST(ScriptWriterTest, LinkIsWrittenThroughAndAFolderIsNeverReplaced) {
  testing::ScratchFolder folder;
  std::filesystem::create_directories(folder.File("temp"));
  testing::WriteText(folder.File("elsewhere.txt"), "old");
  std::filesystem::create_symlink(folder.File("elsewhere.txt"), folder.File("temp/Script.txt"));
  VoiceProject project;
  ScriptSettings settings{"Z1", "1", "600", "COUT[DAC]", "K", "B"};
  // The call ends with an error code, but the lines composed up to that point must still go
  // through the link into elsewhere.txt.
  EXPECT_EQ(WriteScriptFiles(project, settings, folder.File("temp")), kScriptNoGroupEntry);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("temp/Script.txt")));
  EXPECT_EQ(testing::ReadText(folder.File("elsewhere.txt")).substr(0, 7), ".Define");

  std::filesystem::remove(folder.File("temp/Table.txt"));
  // The inner folder makes Table.txt a folder with content, and its survival shows that nothing
  // was removed to make room for the file.
  std::filesystem::create_directories(folder.File("temp/Table.txt/inner"));
  EXPECT_EQ(WriteScriptFiles(project, settings, folder.File("temp")), kTableCannotCreate);
  EXPECT_TRUE(std::filesystem::exists(folder.File("temp/Table.txt/inner")));
}

// A full disk must fail the step without leaving a cut script or table: both keep what they held.
TEST(ScriptWriterTest, FullDiskLeavesBothFilesAsTheyWere) {
  SmallDisk disk(256 * 1024);
  if (!disk.Mounted())
    GTEST_SKIP() << disk.SkipReason();
  const std::string folder = disk.Path().string();
  testing::WriteText(folder + "/Script.txt", "old script");
  testing::WriteText(folder + "/Table.txt", "old table");
  // The old files must be written before the disk is filled, or there would be no content to keep.
  disk.Fill();
  VoiceProject project;
  project.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, "/a.wav", 8000));
  project.SetGroupCount(1);
  // The project and its settings are complete, so the full disk is the only thing left that can
  // make the call fail.
  project.AppendToGroup(0, 0);
  EXPECT_EQ(WriteScriptFiles(project, {"Z1", "1", "600", "COUT[DAC]", "K", "B"}, folder),
            kScriptCannotCreate);
  EXPECT_EQ(testing::ReadText(folder + "/Script.txt"), "old script");
  EXPECT_EQ(testing::ReadText(folder + "/Table.txt"), "old table");
  // The listing also catches a helper file left behind by the failed write.
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"Script.txt", "Table.txt"}));
}

// The rate field of a long rate and the table's columns: catches padding that cuts a longer text.
TEST(TextUtilTest, PaddingNeverCutsLongerText) {
  // The text has exactly the asked width, the border case in which no blank may be added.
  EXPECT_EQ(PadLeft("(192000)", 8), "(192000)");
  EXPECT_EQ(PadLeft("(1920000)", 8), "(1920000)");
  EXPECT_EQ(PadLeft("I0001", 8), "   I0001");
  EXPECT_EQ(PadRight("8-bit PCM", 14), "8-bit PCM     ");
}

}  // namespace
}  // namespace workbench
