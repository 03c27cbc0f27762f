/*
 * Checks the main window from outside, through its caption, its size and child widgets looked up
 * by object name, and checks the lock that admits one instance per folder. The first three tests
 * take a ready window from the shared fixture, whose scripted prompts record opened URLs instead
 * of starting a desktop program. The last two build their own objects, because one needs a folder
 * without setup and the other needs no window.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabWidget>

#include "testing/ui_test_support.h"
#include "ui/about_page.h"
#include "ui/single_instance.h"
#include "ui/writer_page.h"

namespace workbench {
namespace {

using MainWindowTest = testing::MainWindowFixture;

TEST_F(MainWindowTest, CaptionPagesAndAboutFieldsComeFromSettings) {
  EXPECT_EQ(window->windowTitle(), "Velmora Zared Ivavudov - V1.2.3");
  EXPECT_EQ(window->size(), QSize(794, 568));
  // Equal to the size above, so the window opens at the smallest size it allows.
  EXPECT_EQ(window->minimumSize(), QSize(794, 568));
  auto* pages = Find<QTabWidget>("PC_PageSelect");
  // Must stop the test on a mismatch, since widget(0) below is null when there are no pages.
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), "Compiler");
  EXPECT_EQ(pages->tabText(1), "Writer");
  EXPECT_EQ(pages->tabText(2), "About");
  EXPECT_EQ(pages->widget(0)->objectName(), "Compile");
  EXPECT_EQ(Find<QLineEdit>("LE_Version")->text(), "V1.2.3");
  EXPECT_EQ(Find<QLineEdit>("LE_CompilerSupported")->text(), "VX10/ VX85");
  EXPECT_EQ(Find<QLineEdit>("LE_WriterSupported")->text(), "VX10/ VX85");
  EXPECT_EQ(Find<QComboBox>("CB_Wrt_Device")->currentText(), "VX10");
}

// Catches a control created without its name, which tests and later pages use.
TEST_F(MainWindowTest, EveryControlCarriesItsName) {
  for (const char* name :
       {"Form1",        "PC_PageSelect", "SB_Status",     "PL_Select",      "CB_Device",
        "CB_TgMode",    "CB_VoutSel",    "BT_AppNote",    "SG_IOSetting",   "PL_FileList",
        "CB_ComFmt",    "SG_FileList",   "BT_ItemCtl",    "BT_EditFL",      "BT_PlayVoice",
        "BT_Remove",    "GB_MuteTime",   "LE_SilTime",    "BT_MuteTimeSet", "BT_MuteTimeCancel",
        "PL_Group",     "SG_GrpList",    "SG_GrpTab",     "PL_GrpSet",      "RG_Lvl",
        "RG_Hld",       "RG_Rtg",        "BT_GrpSetOK",   "BT_GrpSetCnl",   "CG_MemUsg",
        "LB_MemUsg",    "CB_AdpcmEnc",   "BT_Compile",    "PM_ItemSelect",  "PMB_Add",
        "PMB_AddMute",  "PM_FileList",   "PMB_FilePlay",  "PM_GrpList",     "PMB_GrpPlay",
        "PM_GrpTab",    "PMB_GrpRemove", "PMB_MoveUp",    "PMB_MoveDn",     "Writer",
        "B_LoadFile",   "L_FileName",    "CB_Wrt_Device", "LE_CheckSum",    "L_Status",
        "B_BlankCheck", "B_Program",     "B_Verify",      "ProgBar",        "P_Tip",
        "About"}) {
    // findChild searches only descendants, so the window's own name has to be compared separately.
    EXPECT_TRUE(window->objectName() == name || window->findChild<QObject*>(name) != nullptr)
        << name;
  }
}

TEST_F(MainWindowTest, AboutLinksOpenThroughTheDesktop) {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers the release before it returns, so the recorded URL can be checked without
  // running an event loop.
  QApplication::sendEvent(Find<QLineEdit>("LE_EMail"), &release);
  ASSERT_EQ(prompts.opened_urls.size(), 1u);
  EXPECT_EQ(prompts.opened_urls[0], std::string("mailto:") + kMakerEmail);
}

TEST(MainWindowStartTest, MissingSetupGivesUnknownVersionAndEmptyPage) {
  // Without the fixture, the application object has to exist before the first widget is built. The
  // prompts are declared before the window, which holds on to them, so they are destroyed after
  // it.
  testing::Application();
  testing::ScratchFolder folder;
  testing::ScriptedPrompts prompts;
  MainWindow window(folder.Path(), prompts);
  EXPECT_EQ(window.windowTitle(), "Velmora Zared Ivavudov - Unknow Version");
  EXPECT_EQ(window.findChild<QComboBox*>("CB_Device")->count(), 0);
  EXPECT_EQ(window.findChild<QComboBox*>("CB_TgMode")->count(), 0);
}

TEST(SingleInstanceTest, SecondInstanceIsRefusedUntilFirstEnds) {
  testing::ScratchFolder folder;
  QString path = QString::fromStdString(folder.Path());
  auto first = std::make_unique<SingleInstance>(path);
  EXPECT_TRUE(first->Acquired());
  EXPECT_TRUE(first->LockPath().endsWith("Velmora Zared Ivavudov.lock"));
  // The refused temporary ends with this statement, while first still holds the lock.
  EXPECT_FALSE(SingleInstance(path).Acquired());
  // Destroying the holder frees the lock, so the same path can be acquired again below.
  first.reset();
  EXPECT_TRUE(SingleInstance(path).Acquired());
}

}  // namespace
}  // namespace workbench
