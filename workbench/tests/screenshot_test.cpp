// Not a check: with WORKBENCH_SCREENSHOT_DIR set, saves the Compiler, Writer
// and About pages of a window with a small project, for people to look at.
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "project_editing.h"
#include "qt_prompts.h"
#include "ui_test_support.h"

namespace workbench {
namespace {

using ScreenshotTest = testing::MainWindowFixture;

TEST_F(ScreenshotTest, SavesPagesWithASmallProject) {
  QString folder = qEnvironmentVariable("WORKBENCH_SCREENSHOT_DIR");
  // GTEST_SKIP leaves the test here, so ordinary runs build no project and write no files.
  if (folder.isEmpty()) GTEST_SKIP() << "WORKBENCH_SCREENSHOT_DIR not set";
  AddFiles({{"hello_world_greeting.wav", 6000}, {"beep.wav", 800}, {"goodbye.wav", 4000}});
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  Page().SelectFileRow(1);
  Find<QPushButton>("BT_EditFL")->click();
  Page().SelectGroup(0);
  // Rows count from 0, and the order 0, 3, 1 differs from the list's own order.
  for (int row : {0, 3, 1}) {
    Page().SelectFileRow(row);
    Page().SG_FileListDblClick();
  }
  Page().SelectGroupEntry(1);
  Page().SG_GrpTabDblClick();
  Page().SelectGroup(1);
  Page().SelectFileRow(2);
  Page().SG_FileListDblClick();
  window->show();
  auto* pages = Find<QTabWidget>("PC_PageSelect");
  const char* names[] = {"compiler", "writer", "about"};
  for (int page = 0; page < 3; ++page) {
    pages->setCurrentIndex(page);
    // Lets Qt handle the pending layout and paint events of the page switch before the window is
    // grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(folder + "/" + names[page] + ".png"));
  }
  // The loop ended on page 2, so the first page is brought back before its panels are opened for
  // the last picture.
  Page().SelectGroup(0);
  pages->setCurrentIndex(0);
  Page().SG_GrpListDblClick();
  Page().SelectFileRow(0);
  Page().BT_EditFLClick();
  Trigger("PMB_AddMute");
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(folder + "/compiler_panels.png"));
}

// Shows `text` in the workbench's real message box and saves that box as `file`.
void SaveMessageBox(const testing::ShownMessage& message, const QString& file) {
  // The fixture's scripted prompts only record a message; a real box is needed to have something
  // to grab.
  QtPrompts prompts;
  // Must be armed before ShowMessage, which blocks until the box is closed. The timer fires in the
  // box's own event loop 300 ms later, saves the picture and closes the box, which lets
  // ShowMessage return.
  QTimer::singleShot(300, [file] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    box->grab().save(file);
    box->close();
  });
  prompts.ShowMessage(message.text, message.caption, message.icon, message.buttons);
}

TEST_F(ScreenshotTest, SavesTheGroupDropQuestionAndACompileFailure) {
  // Hides the fixture's scratch folder of the same name, which is therefore reached as
  // this->folder below.
  QString folder = qEnvironmentVariable("WORKBENCH_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "WORKBENCH_SCREENSHOT_DIR not set";
  AddFiles({{"hello.wav", 600}, {"bye.wav", 400}});
  Page().SelectGroup(6);
  Page().SG_FileListDblClick();
  // Queued before the mode changes, because the question is asked during that change and an empty
  // queue would answer Yes.
  prompts.answers.push_back(PromptAnswer::kNo);
  Find<QComboBox>("CB_TgMode")->setCurrentIndex(1);
  // Exactly one box proves that adding the files showed none, and makes back() below valid.
  ASSERT_EQ(prompts.shown.size(), 1u);
  SaveMessageBox(prompts.shown.back(), folder + "/group_drop_question.png");

  // The box "Compile" shows for a voice file deleted after it was added.
  std::filesystem::remove(this->folder.File("hello.wav"));
  // Built by hand instead of pressing "Compile"; the problem text is computed after the file is
  // removed, so it can report the loss.
  testing::ShownMessage failure{"Compile failed!\n" + VoiceFileProblems(Page().Project()),
                                "Error!", PromptIcon::kError, PromptButtons::kOk};
  SaveMessageBox(failure, folder + "/compile_failure.png");
}

}  // namespace
}  // namespace workbench
