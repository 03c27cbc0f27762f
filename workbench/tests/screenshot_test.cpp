// Not a check: with WORKBENCH_SCREENSHOT_DIR set, saves the Compiler, Writer
// and About pages of a window with a small project, for people to look at.
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "ui_test_support.h"

namespace workbench {
namespace {

using ScreenshotTest = testing::MainWindowFixture;

TEST_F(ScreenshotTest, SavesPagesWithASmallProject) {
  QString folder = qEnvironmentVariable("WORKBENCH_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "WORKBENCH_SCREENSHOT_DIR not set";
  AddFiles({{"hello_world_greeting.wav", 6000}, {"beep.wav", 800}, {"goodbye.wav", 4000}});
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  Page().SelectFileRow(1);
  Find<QPushButton>("BT_EditFL")->click();
  Page().SelectGroup(0);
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
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(folder + "/" + names[page] + ".png"));
  }
  Page().SelectGroup(0);
  pages->setCurrentIndex(0);
  Page().SG_GrpListDblClick();
  Page().SelectFileRow(0);
  Page().BT_EditFLClick();
  Trigger("PMB_AddMute");
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(folder + "/compiler_panels.png"));
}

}  // namespace
}  // namespace workbench
