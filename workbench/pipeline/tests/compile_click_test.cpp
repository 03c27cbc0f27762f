#include "pipeline/compile_click.h"

#include "core/project_editing.h"
#include "small_disk.h"
#include "testing/pipeline_fixture.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using namespace workbench::testing;

class RecordingSound : public SystemSound {
 public:
  void Play(SystemSoundAlias alias) override { played.push_back(alias); }
  std::vector<SystemSoundAlias> played;
};

class CompileClickTest : public PipelineTest {
 protected:
  CompileClickTest() {
    project_.SetGroupCount(2);
    const std::optional<size_t> mute = AddMute(project_);
    project_.MutableItem(*mute).mute_time = "250";
    project_.AppendToGroup(0, *mute);
  }
  CompileResult Click(const std::string& device = "VX085",
                      const std::string& voice_output = "VOUT[PWM] - Level 1") {
    CompileJob job(project_, settings_, device, "Key Trigger", voice_output);
    return RunCompileClick(job, pipeline_, prompts_, sound_);
  }
  std::string Dat() const { return (root_ / "Sprache \"ö\".dat").string(); }
  // An 8-bit WAV file of `rate` Hz added as "Add File" does and put into group 1.
  size_t AddVoiceToGroup(const std::string& path, uint32_t rate, uint32_t samples) {
    WriteWave(path, rate, samples);
    const std::optional<size_t> added =
        AddWaveFiles(project_, {path}, settings_.catalogue, prompts_);
    EXPECT_TRUE(added);
    project_.AppendToGroup(0, added.value_or(0));
    return added.value_or(0);
  }

  VoiceProject project_;
  ScriptedPrompts prompts_;
  RecordingSound sound_;
};

TEST_F(CompileClickTest, NoGroupEntryWarnsAndRunsNothing) {
  project_.RemoveEntry(0, 0);
  prompts_.files_to_save.push_back(Dat());
  EXPECT_EQ(Click().end, CompileEnd::kNoGroupEntry);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "No file has been assigned to any voice group!");
  EXPECT_EQ(prompts_.shown[0].caption, "Warning!");
  EXPECT_EQ(prompts_.shown[0].icon, PromptIcon::kInformation);
  EXPECT_EQ(prompts_.files_to_save.size(), 1u);
  EXPECT_TRUE(sound_.played.empty());
}

// The gauge keeps "Compile" off for such a project; should it run anyway, it asks and writes
// nothing.
TEST_F(CompileClickTest, ProjectTooLargeForDeviceRunsNothingSilently) {
  SetDeviceSize("Z4", "1000");
  prompts_.files_to_save.push_back(Dat());
  EXPECT_EQ(Click().end, CompileEnd::kTooLarge);
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(prompts_.files_to_save.size(), 1u);
  EXPECT_FALSE(fs::exists(Temp("Table.txt")));
  EXPECT_TRUE(sound_.played.empty());
}

TEST_F(CompileClickTest, SuccessPlaysDefaultSoundWithoutBox) {
  prompts_.files_to_save.push_back(Dat());
  const CompileResult result = Click();
  EXPECT_EQ(result.end, CompileEnd::kSucceeded);
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemDefault}));
  EXPECT_TRUE(fs::exists(Dat()));
  EXPECT_TRUE(fs::exists(SetupLogPath(Dat())));
  // The job's project reached the script: its one mute of 250 mS.
  EXPECT_NE(ReadFileBytes(Temp("Script.txt")).find("250 * FS)/1000)"), std::string::npos);
}

TEST_F(CompileClickTest, LoudOutputOnZ6WarnsWithItsOwnText) {
  prompts_.files_to_save.push_back(std::nullopt);
  EXPECT_EQ(Click("VX341", "VOUT[PWM] - Level 2").end, CompileEnd::kSaveCancelled);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, SpeakerCurrentWarningText(settings_.catalogue, "Z6"));
  EXPECT_NE(prompts_.shown[0].text.find("VDDA"), std::string::npos);
  EXPECT_EQ(prompts_.shown[0].caption, "Warning!");
  EXPECT_FALSE(fs::exists(Temp("qv7gen.args")));
}

TEST_F(CompileClickTest, DecliningReplaceLeavesOldFileAndRunsNothing) {
  WriteFileBytes(Dat(), "old");
  prompts_.files_to_save.push_back(Dat());
  prompts_.answers.push_back(PromptAnswer::kNo);
  EXPECT_EQ(Click().end, CompileEnd::kReplaceDeclined);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text,
            "File\"" + Dat() + "\"already exist. Do you want to replace it?");
  EXPECT_EQ(prompts_.shown[0].buttons, PromptButtons::kYesNo);
  EXPECT_EQ(ReadFileBytes(Dat()), "old");
  EXPECT_FALSE(fs::exists(Temp("Table.txt")));
  EXPECT_TRUE(sound_.played.empty());
}

// Yes to the replace question, then a failing compiler: the old file is gone too.
TEST_F(CompileClickTest, FailureAfterReplaceDeletesOldFileAndSignalsError) {
  WriteFileBytes(Dat(), "old");
  SetToolExit("qv7gen", -3);
  prompts_.files_to_save.push_back(Dat());
  prompts_.answers.push_back(PromptAnswer::kYes);
  const CompileResult result = Click();
  EXPECT_EQ(result.end, CompileEnd::kFailed);
  EXPECT_EQ(result.outcome.failed_step, CompileStep::kScriptCompiler);
  EXPECT_FALSE(fs::exists(Dat()));
  ASSERT_EQ(prompts_.shown.size(), 2u);
  EXPECT_EQ(prompts_.shown[1].text,
            "Compile failed!\nThe script compiler qv7gen failed (result -3).");
  EXPECT_EQ(prompts_.shown[1].caption, "Error!");
  EXPECT_EQ(prompts_.shown[1].icon, PromptIcon::kError);
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemHand}));
}

// An empty Msg008 entry in the language file shows an empty box, not the built-in text.
TEST_F(CompileClickTest, FailureBoxTakesCatalogueText) {
  SetMessage("Msg008", "");
  SetToolExit("voxgen", -4);
  prompts_.files_to_save.push_back(Dat());
  EXPECT_EQ(Click().end, CompileEnd::kFailed);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "\nThe image linker voxgen failed (result -4).");
}

// The save dialog's choice that is one of the project's voice files (by any name: itself, a
// hard link, or a DAT whose setup log is the voice) is refused with a box naming it: nothing
// runs and the voice keeps its bytes.
TEST_F(CompileClickTest, SaveDialogRefusesAVoiceFileOfTheProject) {
  const std::string voice = (root_ / "hello.wav").string();
  const std::string voice_log = (root_ / "notes.log").string();
  WriteWave(voice, 8000, 100);
  WriteWave(voice_log, 8000, 100);
  const std::string voice_bytes = ReadFileBytes(voice);
  fs::create_hard_link(voice, root_ / "hard.dat");
  const std::optional<size_t> added =
      AddWaveFiles(project_, {voice, voice_log}, settings_.catalogue, prompts_);
  ASSERT_TRUE(added);
  project_.AppendToGroup(0, *added);
  for (const auto& [chosen, named] :
       {std::pair{voice, voice}, std::pair{(root_ / "hard.dat").string(), voice},
        std::pair{(root_ / "notes.dat").string(), voice_log}}) {
    prompts_.shown.clear();
    prompts_.files_to_save.push_back(chosen);
    EXPECT_EQ(Click().end, CompileEnd::kNoOutput) << chosen;
    ASSERT_EQ(prompts_.shown.size(), 1u) << chosen;
    EXPECT_EQ(prompts_.shown[0].caption, "Error!");
    // The setup log beside notes.dat is the one named; a file named as it is listed is "a".
    const std::string shown = named == voice_log ? voice_log : chosen;
    const std::string which = shown == named ? "a voice file" : "the voice file \"" + named + "\"";
    EXPECT_EQ(prompts_.shown[0].text, "File \"" + shown + "\" is " + which +
                                          " of this project. The DAT file and its setup log "
                                          "cannot be saved over a voice file.");
    EXPECT_EQ(ReadFileBytes(voice), voice_bytes);
    EXPECT_FALSE(fs::exists(Temp("qv7gen.args")));
  }
}

// Catches a bare "Compile failed!" for a problem known before the save dialog.
TEST_F(CompileClickTest, KnownProblemFailsWithItsReasonBeforeTheSaveDialog) {
  const std::string gone = (root_ / "gone.wav").string();
  AddVoiceToGroup(gone, 8000, 100);
  fs::remove(gone);
  const std::string problem = VoiceFileProblems(project_);
  ASSERT_NE(problem.find(gone), std::string::npos);
  prompts_.files_to_save.push_back(Dat());
  EXPECT_EQ(Click("VX085", "VOUT[PWM] - Level 2").end, CompileEnd::kProblem);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "Compile failed!\n" + problem);
  EXPECT_EQ(prompts_.shown[0].caption, "Error!");
  EXPECT_EQ(prompts_.files_to_save.size(), 1u) << "the save dialog was not shown";
  EXPECT_FALSE(fs::exists(Temp("qv7gen.args")));
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemHand}));
}

// A 3000 Hz voice would get divider 333, kept as 77 (played at 12,987 Hz): the click names it
// before the save dialog with the offer to convert; No writes nothing, Yes hands back the project
// with the voice converted to 4000 Hz, which then compiles with divider 250.
TEST_F(CompileClickTest, VoiceTheChipCannotPlayIsRefusedOrConvertedWhenTheOfferIsTaken) {
  const size_t added = AddVoiceToGroup((root_ / "slow.wav").string(), 3000, 3000);
  prompts_.files_to_save.push_back(Dat());

  prompts_.answers.push_back(PromptAnswer::kNo);
  EXPECT_EQ(Click().end, CompileEnd::kUnplayableRate);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text,
            "Voice \"slow.wav\" (I0002) is 3000 Hz, a rate the chip cannot play (it plays 3907 to "
            "1000000 Hz); converted it would be 4000 Hz.\n\n"
            "Convert it to that rate (one undo step) and compile?");
  EXPECT_EQ(prompts_.shown[0].icon, PromptIcon::kQuestion);
  EXPECT_EQ(prompts_.files_to_save.size(), 1u) << "the save dialog was not shown";
  EXPECT_FALSE(fs::exists(Temp("qv7gen.args")));
  EXPECT_FALSE(fs::exists(Dat()));

  prompts_.answers.push_back(PromptAnswer::kYes);
  const CompileResult taken = Click();
  ASSERT_EQ(taken.end, CompileEnd::kRatesConverted);
  ASSERT_TRUE(taken.converted);
  EXPECT_EQ(prompts_.files_to_save.size(), 1u);
  EXPECT_EQ(taken.converted->Item(added).sample_rate, 4000u);
  project_ = *taken.converted;
  EXPECT_EQ(Click().end, CompileEnd::kSucceeded);
  EXPECT_NE(ReadFileBytes(Temp("Script.txt")).find("I0002  (4000) :"), std::string::npos);
}

// Catches a failure box that does not say which step failed and why.
TEST_F(CompileClickTest, FailedStepShowsTheToolsWordsOrTheFileItCannotCreate) {
  SetToolExit("voxgen", -4);
  WriteFileBytes(Temp("voxgen.said"),
                 "Link script start.\r\n<Error> input file open error.\r\n\r\n");
  prompts_.files_to_save.push_back(Dat());
  Click();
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
  toolio_testing::SmallDisk disk(256 * 1024);
  if (!disk.Mounted())
    GTEST_SKIP() << disk.SkipReason();
  // Enough group entries for a setup log (it carries the table) larger than the space left.
  for (int entry = 0; entry < 400; ++entry)
    project_.AppendToGroup(1, 0);
  disk.Fill(4096);
  const std::string dat = (disk.Path() / "voice.dat").string();
  prompts_.files_to_save.push_back(dat);
  const CompileResult result = Click();
  EXPECT_EQ(result.end, CompileEnd::kFailed);
  EXPECT_EQ(result.outcome.failed_step, CompileStep::kSetupLog);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "Compile failed!\nThe image check or the setup log " +
                                        (disk.Path() / "voice.log").string() +
                                        " failed (result -1).");
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemHand}));
  EXPECT_TRUE(disk.Names().empty());
}

}  // namespace
}  // namespace workbench
