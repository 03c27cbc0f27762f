#include "pipeline/compile_click.h"

#include "testing/pipeline_fixture.h"
#include "testing/test_support.h"
#include "core/project_editing.h"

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
    project_.MutableItem(*mute).name = "Mute: 250 mS";
    project_.MutableItem(*mute).path = "*Mute250";
    project_.AppendToGroup(0, *mute);
  }
  CompileResult Click(const std::string& device = "VX085",
                      const std::string& voice_output = "VOUT[PWM] - Level 1") {
    CompileJob job(project_, settings_, device, "Key Trigger", voice_output);
    return RunCompileClick(job, pipeline_, prompts_, sound_);
  }
  std::string Dat() const { return (root_ / "Sprache \"ö\".dat").string(); }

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

// The gauge keeps "Compile" off for such a project; should it run anyway, it asks and writes nothing.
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
  EXPECT_EQ(prompts_.shown[0].text, "File\"" + Dat() + "\"already exist. Do you want to replace it?");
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
  EXPECT_EQ(prompts_.shown[1].text, "Compile failed!");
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
  EXPECT_EQ(prompts_.shown[0].text, "");
}

}  // namespace
}  // namespace workbench
