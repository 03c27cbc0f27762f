// "Compile" clicked on the main window, through the kit's real tools, offscreen.
#include "compile/compile_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QUndoStack>

#include "compile/compile_summary.h"
#include "testing/compile_wait.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"
#include "testing/ui_test_support.h"
#include "ui/compile_notice.h"
#include "ui/compile_progress.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"
#include "ui/project_edits.h"
#include "userfolders/user_folders.h"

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
    ASSERT_TRUE(MakeRealProgramFolder(root_, folder_)) << "the kit's tools and data are not built";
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
    runner_ = std::make_unique<BlockingToolRunner>(
        WorkbenchToolRunOptions(window_->Settings(), prompts_));
    controller_ = std::make_unique<CompileController>(*window_, prompts_, sound_, *runner_);
  }

  // One WAV file in the list and in group 1.
  void AddVoiceToGroup(std::uint32_t rate = 8000) {
    const std::string wav = (root_ / "wav" / "hallo welt.wav").string();
    workbench::testing::WriteWave(wav, rate, 2000);
    prompts_.files_to_open.push_back({wav});
    window_->findChild<QAction*>("PMB_Add")->trigger();
    window_->Compiler()->SelectFileRow(0);
    window_->Compiler()->SG_FileListDblClick();
  }

  void ClickCompile() {
    window_->findChild<QPushButton*>("BT_Compile")->click();
    workbench::testing::WaitUntilCompiled(*controller_);
  }

  workbench::testing::ScratchFolder scratch_;

  fs::path root_;
  fs::path folder_;
  std::string dat_;
  RecordingPrompts prompts_;
  RecordingSound sound_;
  std::unique_ptr<workbench::MainWindow> window_;
  std::unique_ptr<BlockingToolRunner> runner_;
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

// Catches a 3000 Hz voice compiled as it is (the chip would play it at 12,987 Hz), a taken offer
// that changes nothing or cannot be undone, and a compile that stops after the conversion. The
// work folder is the user's cache: the kit's own path, with its quote, cannot name a converted
// file in a voice script.
TEST_F(CompileControllerTest, TakenConversionOfAVoiceTheChipCannotPlayIsOneUndoStepThenCompiles) {
  fs::remove_all(folder_ / "temp");
  const std::string cache = (root_ / "cache").string();
  const workbench::testing::ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.c_str());
  OpenWindow();
  AddVoiceToGroup(3000);
  const int steps = window_->Compiler()->Edits().Stack().count();
  prompts_.answers.push_back(PromptAnswer::kYes);
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].icon, PromptIcon::kQuestion);
  EXPECT_NE(prompts_.shown[0].text.find("is 3000 Hz, a rate the chip cannot play"),
            std::string::npos);
  const VoiceItem& item = window_->State().Project().Item(0);
  ASSERT_TRUE(item.conversion);
  EXPECT_EQ(item.sample_rate, 4000u);
  EXPECT_TRUE(fs::exists(dat_));
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemDefault}));
  EXPECT_EQ(window_->Compiler()->Edits().Stack().count(), steps + 1);
  window_->Compiler()->Edits().Stack().undo();
  EXPECT_EQ(window_->State().Project().Item(0).sample_rate, 3000u);
  EXPECT_FALSE(window_->State().Project().Item(0).conversion);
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

// Catches a notice that a status-bar tip hides or paints over, and one that stays after the
// project it speaks of has changed (an edit of items, groups or settings, or a project replaced
// by open, New, undo or redo).
TEST_F(CompileControllerTest, NoticeKeepsItsPlaceBesideTipsAndGoesWithAnyProjectChange) {
  OpenWindow();
  window_->resize(1000, 700);
  window_->show();
  AddVoiceToGroup();
  const CompileNotice& notice = *controller_->Notice();
  QStatusBar& status_bar = *window_->statusBar();
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"items", [&] { window_->State().Change(ProjectChange::kItems, [](ProjectSnapshot&) {}); }},
      {"groups", [&] { window_->State().Change(ProjectChange::kGroups, [](ProjectSnapshot&) {}); }},
      {"setting",
       [&] { window_->State().Change(ProjectChange::kSetting, [](ProjectSnapshot&) {}); }},
      {"replace", [&] { window_->State().Replace(window_->State().Values()); }},
      {"add a file", [&] { AddVoiceToGroup(); }},
  };
  for (const auto& [name, change] : changes) {
    fs::remove(dat_);
    prompts_.files_to_save.push_back(dat_);
    ClickCompile();
    ASSERT_TRUE(notice.isVisible()) << name;
    ASSERT_TRUE(prompts_.shown.empty()) << name;

    // A tip as the mouse brings it over a control with one.
    QPushButton* compile = window_->findChild<QPushButton*>("BT_Compile");
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(compile, &enter);
    ASSERT_FALSE(status_bar.currentMessage().isEmpty()) << "no tip on Compile";
    EXPECT_TRUE(notice.isVisible()) << name;
    // The tip is painted left of the first permanent widget, which the notice is beside.
    EXPECT_GT(notice.geometry().left(), status_bar.width() / 3) << name;
    EXPECT_LE(notice.geometry().right(), status_bar.width()) << name;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(compile, &leave);
    EXPECT_TRUE(notice.isVisible()) << name;

    change();
    EXPECT_FALSE(notice.isVisible()) << name;
  }
}

// Runs `work` on the window's thread from the compile's worker thread, and waits for it: it
// returns only when the window's thread processes events during the compile.
void OnWindowThread(QObject* context, const std::function<void()>& work) {
  ASSERT_NE(QThread::currentThread(), context->thread()) << "the compile runs on the GUI thread";
  QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
}

// Catches a compile that runs on the window's thread, reports its steps out of order, or leaves
// the progress shown; the bar follows the steps as the worker reports them.
TEST_F(CompileControllerTest, CompileRunsBesideTheWindowWithItsProgressShown) {
  OpenWindow();
  AddVoiceToGroup();
  std::vector<CompileStep> steps;
  std::vector<int> shown_values;
  std::vector<QString> shown_texts;
  CompileProgressBar& bar = *controller_->Progress();
  controller_->SetProgressHook([&](const CompileProgress& where) {
    steps.push_back(where.step);
    OnWindowThread(&bar, [&] {
      // The report before this one has been shown by now.
      shown_values.push_back(bar.Value());
      shown_texts.push_back(bar.Text());
      EXPECT_FALSE(bar.isHidden());
      EXPECT_FALSE(window_->findChild<QPushButton*>("BT_Compile")->isEnabled());
      EXPECT_FALSE(window_->findChild<QTabWidget*>()->tabBar()->isEnabled());
    });
  });
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(steps, (std::vector<CompileStep>{CompileStep::kScriptFiles,
                                             CompileStep::kScriptCompiler, CompileStep::kLinkScript,
                                             CompileStep::kImageLinker, CompileStep::kSetupLog}));
  // Each report is told before it is posted: at step i the bar shows step i - 1.
  ASSERT_EQ(shown_values.size(), 5u);
  EXPECT_EQ(shown_texts[0], "");
  EXPECT_EQ(shown_texts[1], "Step 1 of 5: writing the voice script");
  EXPECT_EQ(shown_texts[4], "Step 4 of 5: linking the image");
  for (size_t i = 2; i < shown_values.size(); ++i)
    EXPECT_GT(shown_values[i], shown_values[i - 1]);
  EXPECT_TRUE(bar.isHidden());
  EXPECT_TRUE(fs::exists(dat_));
  EXPECT_TRUE(window_->findChild<QPushButton*>("BT_Compile")->isEnabled());
}

// Catches a Cancel that shows the failure box, plays the failure sound, leaves a DAT file or a
// setup log, or touches the older DAT file the user agreed to replace.
TEST_F(CompileControllerTest, CancelStopsWithoutFailureBoxAndLeavesTheOlderDatFile) {
  OpenWindow();
  AddVoiceToGroup();
  for (CompileStep step : {CompileStep::kScriptCompiler, CompileStep::kSetupLog}) {
    workbench::testing::WriteText(dat_, "older image");
    prompts_.answers.push_back(PromptAnswer::kYes);  // replace it
    prompts_.files_to_save.push_back(dat_);
    CompileProgressBar& bar = *controller_->Progress();
    controller_->SetProgressHook([&](const CompileProgress& where) {
      if (where.step == step)
        OnWindowThread(&bar, [&] { bar.CancelButton()->click(); });
    });
    ClickCompile();
    ASSERT_EQ(prompts_.shown.size(), 1u) << "only the replace question";
    prompts_.shown.clear();
    EXPECT_TRUE(sound_.played.empty());
    EXPECT_EQ(workbench::testing::ReadText(dat_), "older image");
    EXPECT_FALSE(fs::exists(SetupLogPath(dat_)));
    EXPECT_FALSE(controller_->Notice()->isHidden());
    EXPECT_EQ(controller_->Notice()->Text().toStdString(),
              "Compile cancelled; " + dat_ + " was not written.");
    EXPECT_TRUE(controller_->Notice()->LoadButton()->isHidden());
    EXPECT_TRUE(window_->findChild<QPushButton*>("BT_Compile")->isEnabled());
    EXPECT_TRUE(window_->findChild<QTabWidget*>()->tabBar()->isEnabled());
  }
  // The next compile runs whole again.
  controller_->SetProgressHook({});
  fs::remove(dat_);
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();
  EXPECT_TRUE(fs::exists(dat_));
  EXPECT_EQ(sound_.played, (std::vector<SystemSoundAlias>{SystemSoundAlias::kSystemDefault}));
}

// Catches a compile on the worker thread that writes other bytes than the one on the calling
// thread did (the DAT file and its setup log).
TEST_F(CompileControllerTest, WorkerCompileWritesTheSameBytesAsACompileInPlace) {
  OpenWindow();
  AddVoiceToGroup();
  prompts_.files_to_save.push_back(dat_);
  ClickCompile();
  ASSERT_TRUE(prompts_.shown.empty());
  const std::string threaded = workbench::testing::ReadText(dat_);
  const std::string threaded_log = workbench::testing::ReadText(SetupLogPath(dat_));
  fs::remove(dat_);
  fs::remove(SetupLogPath(dat_));

  CompilePipeline pipeline(window_->Settings().devices, window_->Settings().catalogue, *runner_,
                           folder_.string() + "/", KitWorkFolder(folder_.string()));
  CompileJob job = window_->Compiler()->Job();
  prompts_.files_to_save.push_back(dat_);
  ASSERT_EQ(RunCompileClick(job, pipeline, prompts_, sound_).end, CompileEnd::kSucceeded);
  EXPECT_FALSE(threaded.empty());
  EXPECT_EQ(workbench::testing::ReadText(dat_), threaded);
  EXPECT_EQ(workbench::testing::ReadText(SetupLogPath(dat_)), threaded_log);
}

}  // namespace
}  // namespace workbench
