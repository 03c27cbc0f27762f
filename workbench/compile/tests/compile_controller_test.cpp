// "Compile" clicked on the main window, through the kit's real tools, offscreen.
#include "compile/compile_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "compile/compile_summary.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"
#include "testing/ui_test_support.h"
#include "ui/compile_notice.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

class RecordingSound : public SystemSound {
 public:
  void Play(SystemSoundAlias alias) override { played.push_back(alias); }
  std::vector<SystemSoundAlias> played;
};

// Notes the state of the controls when the save dialog opens, in the middle of the click.
class RecordingPrompts : public workbench::testing::ScriptedPrompts {
 public:
  std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                              const std::string& extension,
                                              const std::string& suggested_name) override {
    if (window != nullptr) {
      compile_enabled_during_click = window->findChild<QPushButton*>("BT_Compile")->isEnabled();
      pages_enabled_during_click = window->findChild<QTabWidget*>()->tabBar()->isEnabled();
    }
    return ScriptedPrompts::ChooseFileToSave(filter, extension, suggested_name);
  }
  QWidget* window = nullptr;
  bool compile_enabled_during_click = true;
  bool pages_enabled_during_click = true;
};

class CompileControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workbench::testing::Application();
    root_ = scratch_.Path();
    folder_ = root_ / "Kit \"Ä\" Ordner";
    if (!MakeRealProgramFolder(root_, folder_))
      GTEST_SKIP() << "the kit's tools and data are not built";
    fs::create_directories(root_ / "wav");
    dat_ = (root_ / "Bild ö.dat").string();
  }
  void TearDown() override {
    controller_.reset();
    window_.reset();
  }

  void OpenWindow() {
    window_ = std::make_unique<workbench::MainWindow>(folder_.string(), prompts_);
    prompts_.window = window_.get();
    runner_ = std::make_unique<ToolRunner>(WorkbenchToolRunOptions(window_->Settings(), prompts_));
    controller_ = std::make_unique<CompileController>(*window_, prompts_, sound_, *runner_);
  }

  // One WAV file in the list and in group 1.
  void AddVoiceToGroup() {
    const std::string wav = (root_ / "wav" / "hallo welt.wav").string();
    workbench::testing::WriteWave(wav, 8000, 2000);
    prompts_.files_to_open.push_back({wav});
    window_->findChild<QAction*>("PMB_Add")->trigger();
    window_->Compiler()->SelectFileRow(0);
    window_->Compiler()->SG_FileListDblClick();
  }

  void ClickCompile() { window_->findChild<QPushButton*>("BT_Compile")->click(); }

  workbench::testing::ScratchFolder scratch_;

  fs::path root_;
  fs::path folder_;
  std::string dat_;
  RecordingPrompts prompts_;
  RecordingSound sound_;
  std::unique_ptr<workbench::MainWindow> window_;
  std::unique_ptr<ToolRunner> runner_;
  std::unique_ptr<CompileController> controller_;
};

TEST_F(CompileControllerTest, ClickCompilesAndGivesControlsBack) {
  OpenWindow();
  AddVoiceToGroup();
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();

  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_TRUE(fs::exists(dat_));
  EXPECT_TRUE(fs::exists(SetupLogPath(dat_)));
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemDefault}));
  EXPECT_FALSE(prompts_.compile_enabled_during_click);
  EXPECT_FALSE(prompts_.pages_enabled_during_click);
  EXPECT_TRUE(window_->findChild<QPushButton*>("BT_Compile")->isEnabled());
  EXPECT_TRUE(window_->findChild<QTabWidget*>()->tabBar()->isEnabled());
}

// Catches a success that goes unsaid, a checksum other than the one in the setup log, a DAT
// name offered that is not the project's, and a notice left from an earlier compile.
TEST_F(CompileControllerTest, SuccessIsNotedWithPathAndChecksumAndOffersTheProjectsName) {
  OpenWindow();
  AddVoiceToGroup();
  controller_->SetProjectPathSource([] { return std::string("/songs/door bell.vvp"); });
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();
  ASSERT_EQ(prompts_.suggested_names, std::vector<std::string>{"door bell.dat"});
  const CompileNotice& notice = *controller_->Notice();
  EXPECT_FALSE(notice.isHidden());
  const std::string checksum = SetupLogCheckSum(SetupLogPath(dat_));
  ASSERT_EQ(checksum.size(), 4u);
  EXPECT_EQ(notice.Text().toStdString(), "Compiled " + dat_ + ", checksum " + checksum + ".");
  EXPECT_EQ(notice.DatPath().toStdString(), dat_);
  QString loaded;
  QObject::connect(&notice, &CompileNotice::LoadRequested,
                   [&](const QString& path) { loaded = path; });
  notice.LoadButton()->click();
  EXPECT_EQ(loaded.toStdString(), dat_);
  EXPECT_TRUE(prompts_.shown.empty());

  // A failed compile takes the notice away.
  fs::remove(folder_ / "bin" / "qv7gen");
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();
  EXPECT_TRUE(notice.isHidden());

  EXPECT_EQ(SetupLogCheckSum((root_ / "none.log").string()), "");
  workbench::testing::WriteText((root_ / "odd.log").string(),
                                "Device      : VX10\r\nCheck Sum   : 12G4\r\n");
  EXPECT_EQ(SetupLogCheckSum((root_ / "odd.log").string()), "");
  workbench::testing::WriteText((root_ / "good.log").string(),
                                "Device      : VX10\r\nCheck Sum   : 0aF9\r\n");
  EXPECT_EQ(SetupLogCheckSum((root_ / "good.log").string()), "0aF9");
}

// Catches a compile that asks for the DAT name and then fails without a reason for a voice file
// that has gone since it was added.
TEST_F(CompileControllerTest, GoneVoiceFileFailsWithItsNameBeforeTheSaveDialog) {
  OpenWindow();
  AddVoiceToGroup();
  fs::remove(root_ / "wav" / "hallo welt.wav");
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "Compile failed!\nFile \"" +
                                        (root_ / "wav" / "hallo welt.wav").string() +
                                        "\" is missing or not an 8-bit mono wave file.");
  EXPECT_EQ(prompts_.files_to_save.size(), 1u);
  EXPECT_TRUE(window_->findChild<QPushButton*>("BT_Compile")->isEnabled());
}

TEST_F(CompileControllerTest, MissingCompilerShowsCompileFailed) {
  OpenWindow();
  AddVoiceToGroup();
  fs::remove(folder_ / "bin" / "qv7gen");
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();

  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text,
            "Compile failed!\nThe script compiler qv7gen could not be started (result 97).");
  EXPECT_EQ(prompts_.shown[0].caption, "Error!");
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemHand}));
  EXPECT_FALSE(fs::exists(dat_));
  EXPECT_TRUE(window_->findChild<QPushButton*>("BT_Compile")->isEnabled());
}

// With DbgMode = 1 every tool's command line is shown in a "Thread!" box before it starts.
TEST_F(CompileControllerTest, DebugModeShowsEachCommandLine) {
  std::string setup = workbench::testing::ReadText((folder_ / "setup.ini").string());
  setup.replace(setup.find("DbgMode=0"), 9, "DbgMode=1");
  workbench::testing::WriteText((folder_ / "setup.ini").string(), setup);
  OpenWindow();
  AddVoiceToGroup();
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();

  std::vector<std::string> boxes;
  for (const auto& shown : prompts_.shown)
    if (shown.caption == "Thread!")
      boxes.push_back(shown.text);
  const std::string s = folder_.string() + "/";
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0],
            "\"" + s + "bin/qv7gen\" \"" + s + "temp/Script.txt\" \"" + s + "temp/Script.qv7\" ");
  EXPECT_EQ(boxes[1],
            "\"" + s + "bin/voxgen\" \"" + s + "temp/result.lns\" \"" + s + "temp/VoxGen.log\" +w");
  EXPECT_TRUE(boxes[2].starts_with("\"" + s + "bin/voxchk\" \"" + dat_ + "\" 008000 "));
  EXPECT_TRUE(fs::exists(dat_));
}

// An installed kit has no temp/ and may not be written: catches a compile that writes its work
// files into the program folder (or fails for the missing temp/) instead of the user's cache.
TEST_F(CompileControllerTest, KitWithoutTempCompilesInTheUsersCache) {
  fs::remove_all(folder_ / "temp");
  const std::string cache = (root_ / "cache").string();
  const workbench::testing::ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.c_str());
  OpenWindow();
  AddVoiceToGroup();
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();

  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_TRUE(fs::exists(dat_));
  EXPECT_TRUE(fs::exists(cache + "/velmora-kit/temp/Script.txt"));
  EXPECT_TRUE(fs::exists(cache + "/velmora-kit/temp/VoxGen.log"));
  EXPECT_FALSE(fs::exists(folder_ / "temp"));
}

}  // namespace
}  // namespace workbench
