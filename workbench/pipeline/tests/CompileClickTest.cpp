/*
 * Tests a click on Compile from the first check to the final box and sound, with a scripted page,
 * prompts and sound player around a pipeline that starts fake tools. Each test sets the page's
 * answers, the tools' exit codes and the queued dialog answers, then clicks and compares what was
 * shown, played and left on disk. A queued file name that is still there afterwards proves that
 * the save dialog never opened.
 */
#include "pipeline/CompileClick.h"

#include "PipelineFixture.h"
#include "small_disk.h"
#include "test_support.h"

namespace kit {
namespace {

namespace fs = std::filesystem;
using workbench::PromptAnswer;
using workbench::PromptButtons;
using workbench::PromptIcon;

// A compiler page whose answers are plain public fields. It records each enabling or disabling of
// its controls in order, so a test can see that they were switched off and on again.
class FakePage : public CompilerPage {
 public:
  explicit FakePage(fs::path table) : table_(std::move(table)) {}
  void SetCompileControlsEnabled(bool enabled) override { enabledHistory.push_back(enabled); }
  bool AnyGroupHasEntry() const override { return anyEntry; }
  CompileSelection Selection() const override { return selection; }
  // Writes only the table and reports success. Table.txt therefore also serves as the sign that
  // the script step has run.
  int32_t WriteScriptFiles() override {
    WriteFileBytes(table_, table);
    return 0;
  }
  // An empty text means that no problem is known.
  std::string CompileProblem() const override { return problem; }

  std::string table = "table\r\n";
  std::vector<bool> enabledHistory;
  bool anyEntry = true;
  std::string problem;
  // These defaults compile without a box: VX085 belongs to section Z4 in the fake catalogue, and
  // its Level 1 output raises no warning.
  CompileSelection selection = {"VX085", 0, "1", "VOUT[PWM] - Level 1"};

 private:
  fs::path table_;
};

class RecordingSound : public SystemSound {
 public:
  // Records the sound instead of playing it, so an expected list also catches a sound played
  // twice.
  void Play(SystemSoundAlias alias) override { played.push_back(alias); }
  std::vector<SystemSoundAlias> played;
};

class CompileClickTest : public PipelineTest {
 protected:
  CompileClickResult Click() {
    return RunCompileClick(page_, prompts_, sound_, pipeline_, catalogue_);
  }
  // The blank, the quotes and the non-ASCII letter send an awkward path through every step that
  // handles the DAT file.
  std::string Dat() const { return (root_ / "Sprache \"ö\".dat").string(); }

  // The base class is constructed first, so Temp() already points into the finished program
  // folder.
  FakePage page_{Temp("Table.txt")};
  workbench::testing::ScriptedPrompts prompts_;
  RecordingSound sound_;
};

// Controls are always given back, whichever way the click ends.
TEST_F(CompileClickTest, NoGroupEntryWarnsAndRunsNothing) {
  page_.anyEntry = false;
  // Queued although it must not be used: the size check below shows that the click ended before
  // the save dialog.
  prompts_.files_to_save.push_back(Dat());
  EXPECT_EQ(Click().end, CompileEnd::kNoGroupEntry);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "No file has been assigned to any voice group!");
  EXPECT_EQ(prompts_.shown[0].caption, "Warning!");
  EXPECT_EQ(prompts_.shown[0].icon, PromptIcon::kInformation);
  EXPECT_EQ(prompts_.files_to_save.size(), 1u);
  // Exactly one switch off followed by one switch on; an early return that forgot the controls
  // would leave just the false.
  EXPECT_EQ(page_.enabledHistory, (std::vector<bool>{false, true}));
  EXPECT_TRUE(sound_.played.empty());
}

TEST_F(CompileClickTest, SuccessPlaysDefaultSoundWithoutBox) {
  prompts_.files_to_save.push_back(Dat());
  const CompileClickResult result = Click();
  EXPECT_EQ(result.end, CompileEnd::kSucceeded);
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemDefault}));
  EXPECT_TRUE(fs::exists(Dat()));
  EXPECT_TRUE(fs::exists(SetupLogPath(Dat())));
  EXPECT_EQ(page_.enabledHistory, (std::vector<bool>{false, true}));
}

TEST_F(CompileClickTest, LoudOutputOnZ6WarnsWithItsOwnText) {
  page_.selection = {"VX341", 1, "1", "VOUT[PWM] - Level 2"};
  // No file name stands for a cancelled save dialog. The warning is still expected, so it has to
  // come before the dialog.
  prompts_.files_to_save.push_back(std::nullopt);
  EXPECT_EQ(Click().end, CompileEnd::kSaveCancelled);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, SpeakerCurrentWarningText(catalogue_, "Z6"));
  // The expectation above takes its text from SpeakerCurrentWarningText itself, so this one checks
  // a word of the content on its own.
  EXPECT_NE(prompts_.shown[0].text.find("VDDA"), std::string::npos);
  EXPECT_EQ(prompts_.shown[0].caption, "Warning!");
  // A fake tool leaves its arguments in this file when it is started, so a missing file means the
  // script compiler never ran.
  EXPECT_FALSE(fs::exists(Temp("qv7gen.args")));
}

TEST_F(CompileClickTest, DecliningReplaceLeavesOldFileAndRunsNothing) {
  WriteFileBytes(Dat(), "old");
  prompts_.files_to_save.push_back(Dat());
  prompts_.answers.push_back(PromptAnswer::kNo);
  EXPECT_EQ(Click().end, CompileEnd::kReplaceDeclined);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "File\"" + Dat() + "\"already exist. Do you want to replace it?");
  EXPECT_EQ(prompts_.shown[0].buttons, PromptButtons::kYesNo);
  EXPECT_EQ(ReadFileBytes(Dat()), "old");
  // The page would have written this table in the script step.
  EXPECT_FALSE(fs::exists(Temp("Table.txt")));
  EXPECT_TRUE(sound_.played.empty());
}

// Yes to the replace question, then a failing compiler: the old file is gone too.
TEST_F(CompileClickTest, FailureAfterReplaceDeletesOldFileAndSignalsError) {
  WriteFileBytes(Dat(), "old");
  SetToolExit("qv7gen", -3);
  prompts_.files_to_save.push_back(Dat());
  prompts_.answers.push_back(PromptAnswer::kYes);
  const CompileClickResult result = Click();
  EXPECT_EQ(result.end, CompileEnd::kFailed);
  EXPECT_EQ(result.outcome.failedStep, CompileStep::kScriptCompiler);
  EXPECT_FALSE(fs::exists(Dat()));
  // The first box is the replace question, the second the failure.
  ASSERT_EQ(prompts_.shown.size(), 2u);
  EXPECT_EQ(prompts_.shown[1].text, "Compile failed!\nThe script compiler qv7gen failed (result -3).");
  EXPECT_EQ(prompts_.shown[1].caption, "Error!");
  EXPECT_EQ(prompts_.shown[1].icon, PromptIcon::kError);
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemHand}));
  EXPECT_EQ(page_.enabledHistory, (std::vector<bool>{false, true}));
}

// An empty Msg008 entry in the language file shows an empty box, not the built-in text.
TEST_F(CompileClickTest, FailureBoxTakesCatalogueText) {
  // This creates an entry with an empty text. The fake catalogue falls back to the built-in
  // message only when the entry is missing, so the box below begins with the line break that joins
  // message and reason.
  catalogue_.messages["Msg008"] = "";
  SetToolExit("voxgen", -4);
  prompts_.files_to_save.push_back(Dat());
  EXPECT_EQ(Click().end, CompileEnd::kFailed);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "\nThe image linker voxgen failed (result -4).");
}

// Catches a bare "Compile failed!" for a problem known before the save dialog.
TEST_F(CompileClickTest, KnownProblemFailsWithItsReasonBeforeTheSaveDialog) {
  page_.problem = "File \"/x/gone.wav\" is missing or not an 8-bit mono wave file.";
  // Level 2 is the output that warned in the Z6 test. Only one box is expected here, so the known
  // problem has to end the click before any warning.
  page_.selection.voiceOutput = "VOUT[PWM] - Level 2";
  prompts_.files_to_save.push_back(Dat());
  EXPECT_EQ(Click().end, CompileEnd::kFailed);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "Compile failed!\n" + page_.problem);
  EXPECT_EQ(prompts_.shown[0].caption, "Error!");
  EXPECT_EQ(prompts_.files_to_save.size(), 1u) << "the save dialog was not shown";
  EXPECT_FALSE(fs::exists(Temp("qv7gen.args")));
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemHand}));
}

// Catches a failure box that does not say which step failed and why.
TEST_F(CompileClickTest, FailedStepShowsTheToolsWordsOrTheFileItCannotCreate) {
  SetToolExit("voxgen", -4);
  // The expected box keeps only the error line of this output: the start line and the blank lines
  // are dropped, and the rest follows the result after a colon.
  WriteFileBytes(Temp("voxgen.said"), "Link script start.\r\n<Error> input file open error.\r\n\r\n");
  prompts_.files_to_save.push_back(Dat());
  Click();
  // voxgen is still set to exit with -4, yet the second box must name the DAT file that cannot be
  // created.
  prompts_.files_to_save.push_back((root_ / "no such folder" / "out.dat").string());
  Click();
  ASSERT_EQ(prompts_.shown.size(), 2u);
  EXPECT_EQ(prompts_.shown[0].text,
            "Compile failed!\nThe image linker voxgen failed (result -4): <Error> input file open "
            "error.");
  EXPECT_EQ(prompts_.shown[1].text,
            "Compile failed!\ncannot create " + (root_ / "no such folder" / "out.dat").string());
}

// The image fits on the disk but its setup log does not: "Compile" must fail with its box and
// sound, never succeed with a cut log, and leave neither the image nor a partial log.
TEST_F(CompileClickTest, FullDiskForTheSetupLogFailsTheCompile) {
  // A separate small disk gives a real write failure; where it cannot be mounted, the test is
  // skipped.
  workbench::testing::SmallDisk disk(256 * 1024);
  if (!disk.Mounted())
    GTEST_SKIP() << disk.SkipReason();
  // The log carries this table, which alone takes 3 * 4096 = 12288 bytes, three times the 4096
  // handed to Fill below.
  page_.table = std::string(3 * 4096, 'T');
  disk.Fill(4096);
  const std::string dat = (disk.Path() / "voice.dat").string();
  prompts_.files_to_save.push_back(dat);
  const CompileClickResult result = Click();
  EXPECT_EQ(result.end, CompileEnd::kFailed);
  EXPECT_EQ(result.outcome.failedStep, CompileStep::kSetupLog);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "Compile failed!\nThe image check or the setup log " +
                                        (disk.Path() / "voice.log").string() +
                                        " failed (result -1).");
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemHand}));
  // An empty disk rules out a leftover under a temporary name as well as voice.dat and voice.log.
  EXPECT_TRUE(disk.Names().empty());
}

}  // namespace
}  // namespace kit
