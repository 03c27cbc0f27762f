/*
 * Checks the main window from outside: fixed captions and sizes, controls found by object name,
 * the mail link, the opening width, a start without settings, and the single-instance lock. Most
 * tests take their window, scratch folder and recording prompts from the shared fixture. The start
 * test builds its own window over a fresh folder, and the lock test needs no window at all. Since
 * controls are looked up by name, renaming one breaks these tests at run time and not at compile
 * time.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include "testing/ui_test_support.h"
#include "ui/about_page.h"
#include "ui/quality_column.h"
#include "ui/single_instance.h"
#include "ui/user_state.h"
#include "ui/writer_page.h"

namespace workbench {
namespace {

using MainWindowTest = testing::MainWindowFixture;

TEST_F(MainWindowTest, CaptionPagesAndAboutFieldsComeFromSettings) {
  EXPECT_EQ(window->windowTitle(), "Velmora Zared Ivavudov - V1.2.3");
  EXPECT_EQ(window->size(), QSize(794, 568));
  // The minimum equals the opening size, so the user can enlarge the window but not shrink it
  // below this layout.
  EXPECT_EQ(window->minimumSize(), QSize(794, 568));
  auto* pages = Find<QTabWidget>("PC_PageSelect");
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
    // findChild searches descendants only, so the window's own name, Form1, needs the separate
    // comparison. Asking for QObject also finds menus and actions, which are not widgets; the
    // class of a control is not checked here.
    EXPECT_TRUE(window->objectName() == name || window->findChild<QObject*>(name) != nullptr)
        << name;
  }
}

TEST_F(MainWindowTest, AboutLinksOpenThroughTheDesktop) {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers before it returns, so the recorded address can be read on the next line and
  // the event may live on the stack.
  QApplication::sendEvent(Find<QLineEdit>("LE_EMail"), &release);
  ASSERT_EQ(prompts.opened_urls.size(), 1u);
  EXPECT_EQ(prompts.opened_urls[0], std::string("mailto:") + kMakerEmail);
}

// Right edge of a grid's column in its viewport, and the viewport's width beside a scroll bar.
int ScrollBarRoom(const QTableView& grid) {
  // Room is reserved by policy, not by whether the bar shows now: a bar that appears once rows are
  // added must not cover the last column.
  return grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
             ? 0
             : grid.verticalScrollBar()->sizeHint().width();
}
// This is the first pixel past the column, counted from the viewport's left edge: a start of 300
// and a width of 80 give 380. A result equal to the room therefore still fits.
int ColumnRight(const QTableView& grid, int column) {
  return grid.columnViewportPosition(column) + grid.columnWidth(column);
}
int RoomBesideScrollBar(const QTableView& grid) {
  return grid.width() - 2 * grid.frameWidth() - ScrollBarRoom(grid);
}

// Catches a first window so narrow that the file list cuts the Q column off, a window wider
// than the screen, one that shrinks below the described layout, and a user's size forgotten.
TEST_F(MainWindowTest, OpensShowingEveryColumnAndKeepsTheUsersSize) {
  const QString store = QString::fromStdString(folder.File("workbench.ini"));
  auto* files = Find<QTableView>("SG_FileList");
  ASSERT_GT(ColumnRight(*files, QualityFileListModel::kQualityColumn), RoomBesideScrollBar(*files))
      << "the smallest size already shows the Q column; this test shows nothing";

  // Nothing is stored yet, so the width comes from the columns. A result strictly between 794 and
  // 1280 shows that neither the minimum nor the screen decided it.
  RememberWindowSize(*window, store, QRect(0, 0, 1280, 1024));
  EXPECT_GT(window->width(), 794);
  EXPECT_LT(window->width(), 1280);
  EXPECT_EQ(window->height(), 568);
  for (QTableView* grid : window->findChildren<QTableView*>()) {
    SCOPED_TRACE(grid->objectName().toStdString());
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
      // Hidden columns and those with a blank header may lie past the edge.
      if (!grid->isColumnHidden(column) &&
          !grid->model()->headerData(column, Qt::Horizontal).toString().isEmpty()) {
        EXPECT_LE(ColumnRight(*grid, column), RoomBesideScrollBar(*grid)) << column;
      }
    }
  }

  // A small screen: as wide as it allows, never below the described layout.
  window->resize(794, 568);
  window->FitEveryColumn(QRect(0, 0, 820, 600));
  EXPECT_EQ(window->width(), 820);
  // Here the screen is smaller than the minimum in both directions, and the minimum wins.
  window->FitEveryColumn(QRect(0, 0, 640, 480));
  EXPECT_EQ(window->size(), QSize(794, 568));

  // The user's size comes back; one that does not fit the screen gives way to the fit.
  QSettings(store, QSettings::IniFormat).setValue("Window/size", QSize(1000, 700));
  RememberWindowSize(*window, store, QRect(0, 0, 1280, 1024));
  EXPECT_EQ(window->size(), QSize(1000, 700));
  QSettings(store, QSettings::IniFormat).setValue("Window/size", QSize(3000, 700));
  // One side too large is enough to drop the stored size: 700 would fit the height of 1024, but
  // 3000 exceeds 1280.
  RememberWindowSize(*window, store, QRect(0, 0, 1280, 1024));
  EXPECT_LT(window->width(), 1280);
}

TEST(MainWindowStartTest, MissingSetupGivesUnknownVersionAndEmptyPage) {
  // Qt needs the application object before any widget is built.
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
  chmod(folder.Path().c_str(), 0700);  // whatever the umask: others may not write there
  QString path = QString::fromStdString(folder.Path());
  auto first = std::make_unique<SingleInstance>(path);
  EXPECT_TRUE(first->Acquired());
  EXPECT_TRUE(first->LockPath().endsWith("Velmora Zared Ivavudov.lock"));
  // The temporary ends with this statement, while the first instance still holds the lock.
  EXPECT_FALSE(SingleInstance(path).Acquired());
  first.reset();
  EXPECT_TRUE(SingleInstance(path).Acquired());
}

}  // namespace
}  // namespace workbench
