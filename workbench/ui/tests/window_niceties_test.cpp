// The window as a desktop program: files dropped on the file list, growing beyond the fixed
// layout, the duration column and waveform, the gauge's byte counts, remembered column widths
// and tooltips.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "testing/ui_test_support.h"
#include "ui/duration_column.h"
#include "ui/file_drops.h"
#include "ui/memory_gauge.h"
#include "ui/user_state.h"
#include "ui/waveform_view.h"

namespace workbench {
namespace {

class WindowNicetiesTest : public testing::MainWindowFixture {
 protected:
  // Drops `urls` onto the file list as a desktop file manager would; true when it was taken.
  bool DropOnFileList(const QList<QUrl>& urls) {
    QWidget* target = Find<QTableView>("SG_FileList")->viewport();
    QMimeData data;
    data.setUrls(urls);
    const QPoint point(20, 20);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
      return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();  // the files are added once the drop has ended
    return drop.isAccepted();
  }
  static QUrl Local(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  }
};

// Catches a drop that skips Add's checks or shows one box per refused file, and drops of
// things that are no local files.
TEST_F(WindowNicetiesTest, DroppedFilesAreAddedWithAddsChecksAndOneBox) {
  testing::WriteWave(folder.File("hello.wav"), 8000, 1000);
  testing::WriteWave(folder.File("stereo.wav"), 8000, 100, 2);
  testing::WriteText(folder.File("short.wav"), "RIFF");
  testing::WriteText(folder.File("notes.txt"), "hello");
  ASSERT_TRUE(DropOnFileList({Local(folder.File("hello.wav")), Local(folder.File("stereo.wav")),
                              Local(folder.File("short.wav")), Local(folder.File("notes.txt"))}));
  // The stereo file is a sound file of another kind: it comes in converted, as Add takes it.
  ASSERT_EQ(Page().Project().Items().size(), 2u);
  EXPECT_EQ(Cell("SG_FileList", 0, 0), "hello.wav");
  EXPECT_TRUE(Page().Project().Item(1).conversion.has_value());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text,
            "File\"short.wav\"is not a 8-bit mono wave file!\n\n"
            "File\"notes.txt\"is not a 8-bit mono wave file!");
  EXPECT_EQ(prompts.shown[0].caption, "Add File Error!");

  // The same file again: Add's own box, alone.
  ASSERT_TRUE(DropOnFileList({Local(folder.File("hello.wav"))}));
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[1].text, "Same wave file has been added:\n" + folder.File("hello.wav"));
  EXPECT_EQ(prompts.shown[1].caption, "Error");

  EXPECT_FALSE(DropOnFileList({QUrl("https://example.com/a.wav")}));
  EXPECT_FALSE(DropOnFileList({Local(folder.File("hello.wav")), QUrl("https://x.org/b.wav")}));
  // A project goes on to the window, which opens it (project_menu).
  EXPECT_FALSE(DropOnFileList({Local(folder.File("demo.vvp"))}));
  EXPECT_EQ(DroppedProject({"/a/Demo.VVP"}), "/a/Demo.VVP");
  EXPECT_EQ(DroppedProject({"/a/demo.vvp", "/a/b.wav"}), "");
  EXPECT_EQ(Page().Project().Items().size(), 2u);
}

// Catches a window that cannot grow, controls that stay put when it does (or leave the fixed
// layout at the smallest size), and a gauge whose percentage text changed.
TEST_F(WindowNicetiesTest, WindowGrowsFromItsFixedLayout) {
  window->show();
  QApplication::processEvents();
  EXPECT_GE(window->minimumWidth(), 794);
  EXPECT_GE(window->minimumHeight(), 568);
  EXPECT_GT(window->maximumWidth(), 794);
  auto* grid = Find<QTableView>("SG_FileList");
  auto* compile = Find<QPushButton>("BT_Compile");
  auto* group_table = Find<QTableView>("SG_GrpTab");
  const QRect grid_at_min = grid->geometry();
  const QRect compile_at_min = compile->geometry();
  const QRect table_at_min = group_table->geometry();
  EXPECT_EQ(compile_at_min, QRect(662, 482, 124, 32));

  window->resize(window->minimumWidth() + 300, window->minimumHeight() + 200);
  QApplication::processEvents();
  EXPECT_EQ(grid->width(), grid_at_min.width() + 120);  // 40 % of the extra width
  EXPECT_EQ(grid->height(), grid_at_min.height() + 200);
  EXPECT_EQ(compile->geometry(), compile_at_min.translated(300, 200));
  EXPECT_EQ(group_table->geometry().right(), table_at_min.right() + 180);  // the other 60 %
  EXPECT_EQ(group_table->geometry().bottom(), table_at_min.bottom() + 200);
  // The Writer page is laid out when it shows.
  Find<QTabWidget>("PC_PageSelect")->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_EQ(Find<QLabel>("L_Status")->width(), 490 + 300);
  EXPECT_EQ(Find<QLabel>("P_Tip")->geometry(), QRect(616 + 300, 488 + 200, 166, 26));

  Find<QTabWidget>("PC_PageSelect")->setCurrentIndex(0);
  window->resize(window->minimumSize());
  QApplication::processEvents();
  EXPECT_EQ(grid->geometry(), grid_at_min);
  EXPECT_EQ(compile->geometry(), compile_at_min);
}

// Catches a duration from the wrong count or rate, a waveform of another item than the one
// selected, and byte counts missing beside the percentage.
TEST_F(WindowNicetiesTest, DurationWaveformAndGaugeFollowTheItems) {
  AddFiles({{"one.wav", 10000}, {"two.wav", 4000}});
  Trigger("PMB_AddMute");
  Find<QLineEdit>("LE_SilTime")->setText("0250");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  constexpr int kSec = DurationFileListModel::kDurationColumn;
  EXPECT_EQ(Cell("SG_FileList", 0, kSec), "1.25");
  EXPECT_EQ(Cell("SG_FileList", 1, kSec), "0.50");
  EXPECT_EQ(Cell("SG_FileList", 2, kSec), "0.25");
  EXPECT_EQ(Cell("SG_FileList", 3, kSec), "");
  EXPECT_EQ(Grid("SG_FileList")->index(1, 2).data(Qt::ToolTipRole).toString().toStdString(),
            folder.File("two.wav"));

  auto* waveform = Find<WaveformView>("IM_Waveform");
  Page().SelectFileRow(1);
  EXPECT_EQ(waveform->Samples().size(), 4000u);
  Page().SelectFileRow(0);
  EXPECT_EQ(waveform->Samples().size(), 10000u);
  Page().SelectFileRow(2);
  EXPECT_TRUE(waveform->Samples().empty());
  EXPECT_EQ(waveform->Note(), "Mute: 0250 mS");
  // A converted item shows its converted voice (8000 Hz from a 16000 Hz 16-bit stereo file),
  // not its source's header read as 8-bit samples.
  testing::WriteWave(folder.File("stereo16.wav"), 16000, 64000, 2, 16);
  Page().AddFiles({folder.File("stereo16.wav")});
  EXPECT_EQ(Cell("SG_FileList", 3, kSec), "1.00");
  Page().SelectFileRow(3);
  EXPECT_EQ(waveform->Samples().size(), 8000u);

  auto* gauge = Find<MemoryGauge>("CG_MemUsg");
  EXPECT_TRUE(gauge->Label()->text().startsWith("Memory Usage: "));
  EXPECT_TRUE(gauge->Label()->text().endsWith("%"));
  EXPECT_TRUE(gauge->UsedLabel()->text().endsWith(" bytes used"));
  EXPECT_TRUE(gauge->FreeLabel()->text().endsWith(" bytes free"));
}

// Catches a duration kept from the file a path named before: a voice recorded again under the
// same name shows its new length at the next refresh of the list.
TEST_F(WindowNicetiesTest, DurationFollowsAFileReplacedUnderTheSamePath) {
  AddFiles({{"take.wav", 10000}});
  constexpr int kSec = DurationFileListModel::kDurationColumn;
  ASSERT_EQ(Cell("SG_FileList", 0, kSec), "1.25");
  testing::WriteWave(folder.File("take.wav"), 8000, 4000);
  Trigger("PMB_AddMute");
  EXPECT_EQ(Cell("SG_FileList", 0, kSec), "0.50");
}

// Catches widths lost between runs and hidden columns brought back.
TEST_F(WindowNicetiesTest, ColumnWidthsAreKeptBetweenRuns) {
  const QString store = QString::fromStdString(folder.File("state.ini"));
  RememberGridColumns(*window, store);
  auto* grid = Find<QTableView>("SG_FileList");
  grid->setColumnWidth(0, 180);
  QTest::qWait(400);  // written once the resizing rests

  window.reset();
  window = std::make_unique<MainWindow>(folder.Path(), prompts);
  auto* again = Find<QTableView>("SG_FileList");
  EXPECT_EQ(again->columnWidth(0), 100);
  RememberGridColumns(*window, store);
  EXPECT_EQ(again->columnWidth(0), 180);
  EXPECT_EQ(again->columnWidth(1), 40);
  EXPECT_TRUE(again->isColumnHidden(5));
  EXPECT_EQ(again->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

// Catches a control left without a tooltip, and device lists that do not name the sizes.
TEST_F(WindowNicetiesTest, EveryControlHasATooltip) {
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const bool is_control =
        qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
        qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractItemView*>(control);
    // Parts of other controls (a combo box's own line edit, the tab bar's scroll buttons).
    if (!is_control || control->objectName().isEmpty() || control->objectName().startsWith("qt_") ||
        control->objectName().startsWith("Scroll"))
      continue;
    EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
  }
  auto* devices = Find<QComboBox>("CB_Device");
  EXPECT_EQ(devices->itemData(0, Qt::ToolTipRole).toString(), "32,768 bytes (32 KiB)");
  EXPECT_TRUE(devices->toolTip().endsWith("VX10: 32,768 bytes (32 KiB)"));
  devices->setCurrentIndex(1);
  EXPECT_TRUE(devices->toolTip().contains("VX85: 262,144 bytes (256 KiB)"))
      << devices->toolTip().toStdString();
  EXPECT_EQ(Find<QComboBox>("CB_Wrt_Device")->itemData(1, Qt::ToolTipRole).toString(),
            "262,144 bytes (256 KiB)");
}

}  // namespace
}  // namespace workbench
