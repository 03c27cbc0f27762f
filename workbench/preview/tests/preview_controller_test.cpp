// "Play" on the Compiler page through the real media player: the captions read "Stop" while the
// preview runs and "Play" again when it ends or is stopped, also when no lead-in sound exists.
#include "preview/preview_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>

#include "testing/ui_test_support.h"

namespace workbench {
namespace {

class PreviewControllerTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    controller_ = new PreviewController(Page(), folder.Path());
    AddFiles({{"a.wav", 800}});
    Page().SelectFileRow(0);
  }
  QPushButton* PlayButton() const { return Find<QPushButton>("BT_PlayVoice"); }
  bool WaitForCaption(const QString& caption, int limit_ms) const {
    QElapsedTimer timer;
    timer.start();
    while (PlayButton()->text() != caption && timer.elapsed() < limit_ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return PlayButton()->text() == caption;
  }

  PreviewController* controller_ = nullptr;  // owned by the page
};

// The program folder has no bin/Play.wav: the missing lead-in ends at once and the file plays.
TEST_F(PreviewControllerTest, PreviewRunsToItsEndAndTheCaptionsReturn) {
  PlayButton()->click();
  EXPECT_EQ(PlayButton()->text(), "Stop");
  EXPECT_EQ(Find<QAction>("PMB_FilePlay")->text(), "Stop");
  EXPECT_TRUE(WaitForCaption("Play", 10000));
  EXPECT_EQ(Find<QAction>("PMB_GrpPlay")->text(), "Play");
}

// Catches a "Play" that is silent without a word on a machine with no audio output.
TEST_F(PreviewControllerTest, NoAudioOutputIsShownInTheStatusBar) {
  new PreviewController(Page(), folder.Path(), [] { return false; });
  PlayButton()->click();
  EXPECT_EQ(window->statusBar()->currentMessage(), "No audio output: the sound cannot be heard.");
  PlayButton()->click();
}

TEST_F(PreviewControllerTest, StopEndsThePreviewAtOnce) {
  PlayButton()->click();
  PlayButton()->click();
  EXPECT_EQ(PlayButton()->text(), "Play");
  EXPECT_FALSE(controller_->Preview().Playing());
}

// With "as the chip" on the player gets the voice rendered into the program folder's temp
// folder; off, the source file itself, and nothing is written.
TEST_F(PreviewControllerTest, AsTheChipPlaysARenderedCopyOfTheVoice) {
  const std::string rendered = folder.File("temp/AsChip1.wav");
  auto* as_chip = Find<QCheckBox>("CK_AsChip");
  ASSERT_TRUE(as_chip->isChecked());
  PlayButton()->click();
  EXPECT_TRUE(std::filesystem::exists(rendered));
  EXPECT_TRUE(WaitForCaption("Play", 10000));

  std::filesystem::remove(rendered);
  as_chip->setChecked(false);
  PlayButton()->click();
  EXPECT_FALSE(std::filesystem::exists(rendered));
  EXPECT_TRUE(WaitForCaption("Play", 10000));
}

}  // namespace
}  // namespace workbench
