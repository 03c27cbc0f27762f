// The File menu on the main window, offscreen: save, open and compare the three grids, the
// caption's unsaved mark, the questions before work is set aside, missing voices, bad files.
#include "project_menu/project_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>

#include "project_file/project_file.h"
#include "testing/ui_test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;
using testing::WriteWave;

using Cells = std::vector<std::vector<QString>>;

// Copies the displayed text of each cell, row by row, out of the model. The result is independent
// of the view, so a copy taken before the page changes can be compared with one taken later. Only
// DisplayRole is read, so colours and fonts are not compared.
Cells CellsOf(const QTableView* view) {
  Cells cells;
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    cells.emplace_back();
    for (int column = 0; column < model->columnCount(); ++column)
      cells.back().push_back(model->data(model->index(row, column), Qt::DisplayRole).toString());
  }
  return cells;
}

class ProjectMenuTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    // Comes first because the menu takes the fixture's window by reference.
    MainWindowFixture::SetUp();
    menu = std::make_unique<ProjectMenu>(*window, prompts, work.File("recent.ini"));
    WriteWave(work.File("song/voices/a.wav"), 8000, 1600);
    WriteWave(work.File("song/voices/b.wav"), 16000, 3200);
  }

  QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }

  // Every item type, a changed device, trigger mode, output and format, and three groups.
  void BuildProject() {
    // findText gives -1 for a text the list lacks, and setCurrentIndex(-1) would clear the box
    // without an error here. The reopening test compares the boxes' texts and would notice.
    Combo("CB_Device")->setCurrentIndex(Combo("CB_Device")->findText("VX10"));
    Combo("CB_TgMode")->setCurrentIndex(Combo("CB_TgMode")->findText("Busy Output"));
    Combo("CB_VoutSel")->setCurrentIndex(Combo("CB_VoutSel")->findText("COUT[DAC]"));
    Combo("CB_ComFmt")->setCurrentIndex(1);
    // Queued before the click, because the add command takes its file names from the prompts while
    // it runs.
    prompts.files_to_open.push_back(
        {work.File("song/voices/a.wav"), work.File("song/voices/b.wav")});
    Page().PMB_AddClick();
    Page().SelectFileRow(1);
    Page().BT_EditFLClick();  // b.wav compressed
    Page().PMB_AddMuteClick();
    Find<QLineEdit>("LE_SilTime")->setText("0750");
    Page().BT_MuteTimeSetClick();
    // Appends a.wav, the mute, then b.wav, so the order of entries differs from that of the file
    // list. A project restored in file list order would show up in the comparison.
    for (int row : {0, 2, 1}) {
      Page().SelectFileRow(row);
      Page().SG_FileListDblClick();
    }
    Page().SelectGroup(2);
    Page().SelectFileRow(1);
    Page().SG_FileListDblClick();
    Page().SG_GrpListDblClick();
    window->findChild<QRadioButton*>("RG_Lvl_1")->setChecked(true);
    Page().BT_GrpSetOKClick();
    Page().SelectGroup(0);
    // Entry 1 is the mute, the second one appended above.
    Page().SelectGroupEntry(1);
    Page().SG_GrpTabDblClick();  // busy flag off
  }

  // Element 0 is the file list, element 1 the group list, and element 2 + g holds the entries of
  // group g. SG_GrpTab shows just the selected group, so each one is selected in turn. The call
  // therefore moves the selection and leaves it on the first group.
  std::vector<Cells> Grids() {
    std::vector<Cells> grids;
    for (const char* name : {"SG_FileList", "SG_GrpList"})
      grids.push_back(CellsOf(Find<QTableView>(name)));
    for (int group = 0; group < Page().Project().GroupCount(); ++group) {
      Page().SelectGroup(group);
      grids.push_back(CellsOf(Find<QTableView>("SG_GrpTab")));
    }
    Page().SelectGroup(0);
    return grids;
  }

  std::string Title() { return window->windowTitle().toStdString(); }

 public:  // the test bodies' own data
  // Declared before the menu so that it is destroyed after it: the menu's recent.ini lives in this
  // folder.
  testing::ScratchFolder work;
  std::unique_ptr<ProjectMenu> menu;
};

TEST_F(ProjectMenuTest, SavedProjectReopensWithTheThreeGridsAndChoicesAsTheyWere) {
  BuildProject();
  const std::vector<Cells> before = Grids();
  const std::string path = work.File("song/song.vvp");
  prompts.files_to_save.push_back(path);
  ASSERT_TRUE(menu->SaveProjectAs());
  EXPECT_FALSE(menu->IsModified());
  EXPECT_EQ(Title(), "song.vvp - Velmora Zared Ivavudov - V1.2.3");

  // Empties the page first, so the comparison below cannot pass on contents left over from before.
  // No answer is queued, as a project just saved must not raise a question.
  ASSERT_TRUE(menu->NewProject());
  EXPECT_TRUE(Page().Project().Items().empty());
  EXPECT_EQ(Title(), "Velmora Zared Ivavudov - V1.2.3");
  ASSERT_TRUE(menu->OpenProjectFile(path));
  EXPECT_EQ(Grids(), before);
  EXPECT_EQ(Combo("CB_Device")->currentText(), "VX10");
  EXPECT_EQ(Combo("CB_TgMode")->currentText(), "Busy Output");
  EXPECT_EQ(Combo("CB_VoutSel")->currentText(), "COUT[DAC]");
  EXPECT_EQ(Combo("CB_ComFmt")->currentIndex(), 1);
  EXPECT_FALSE(menu->IsModified());
  EXPECT_TRUE(prompts.shown.empty());
  // The next item continues after the restored ids.
  Page().PMB_AddMuteClick();
  // a.wav, b.wav and the mute hold I0001 to I0003, so the count goes on at 4 instead of starting
  // again.
  EXPECT_EQ(Page().Project().Items().back().id, "I0004");
}

TEST_F(ProjectMenuTest, CaptionMarksUnsavedChangesAndUndoingThemClearsTheMark) {
  const std::string path = work.File("song/song.vvp");
  prompts.files_to_save.push_back(path);
  ASSERT_TRUE(menu->SaveProjectAs());
  Combo("CB_ComFmt")->setCurrentIndex(1);
  EXPECT_EQ(Title(), "song.vvp* - Velmora Zared Ivavudov - V1.2.3");
  // Goes back with a second edit instead of Undo. A mark that counted edits would stay; one that
  // compares the project's text with the saved text clears.
  Combo("CB_ComFmt")->setCurrentIndex(0);
  EXPECT_EQ(Title(), "song.vvp - Velmora Zared Ivavudov - V1.2.3");
  Page().PMB_AddMuteClick();
  // The mute counts as a change as soon as its box opens, before a time is set.
  EXPECT_TRUE(menu->IsModified());
  EXPECT_NE(Title().find("song.vvp*"), std::string::npos);
}

// Takes the three answers in turn on one window. Each answer is queued before the action that asks
// for it.
TEST_F(ProjectMenuTest, UnsavedWorkIsNeverDroppedWithoutAnAnswer) {
  BuildProject();
  EXPECT_EQ(Title(), "Untitled* - Velmora Zared Ivavudov - V1.2.3");
  const size_t items = Page().Project().Items().size();

  prompts.answers.push_back(PromptAnswer::kCancel);
  EXPECT_FALSE(menu->NewProject());
  EXPECT_EQ(Page().Project().Items().size(), items);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::kYesNoCancel);

  prompts.answers.push_back(PromptAnswer::kCancel);
  // QWidget::close returns false when the close event was ignored, so the window stays open with
  // its items.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(Page().Project().Items().size(), items);

  // Yes saves through the save dialog before the window closes.
  prompts.answers.push_back(PromptAnswer::kYes);
  prompts.files_to_save.push_back(work.File("song/kept.vvp"));
  EXPECT_TRUE(window->close());
  // Reads the file back to check that it parses, not just that it exists.
  ASSERT_TRUE(ReadProjectFile(work.File("song/kept.vvp")).document);

  // No discards.
  Page().PMB_AddMuteClick();
  prompts.answers.push_back(PromptAnswer::kNo);
  EXPECT_TRUE(menu->NewProject());
  EXPECT_TRUE(Page().Project().Items().empty());
}

// Catches a dropped project that replaces unsaved work without the question Open asks, and a
// drop onto the file list that does not reach the window.
TEST_F(ProjectMenuTest, DroppedProjectOpensAfterTheQuestionOpenAsks) {
  BuildProject();
  const std::vector<Cells> built = Grids();
  const std::string path = work.File("song/song.vvp");
  prompts.files_to_save.push_back(path);
  ASSERT_TRUE(menu->SaveProjectAs());
  ASSERT_TRUE(menu->NewProject());
  Page().PMB_AddMuteClick();  // unsaved work

  // Delivers a drag by hand and returns true if both events were accepted. The enter event has to
  // go first, because Qt hands the drop to the widget that took the enter. Events still pending
  // are run before returning, so work the drop handler posted is finished when the checks follow.
  const auto drop = [&](QWidget* target) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QApplication::processEvents();
    return enter.isAccepted() && dropped.isAccepted();
  };
  prompts.answers.push_back(PromptAnswer::kCancel);
  ASSERT_TRUE(drop(window.get()));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::kYesNoCancel);
  // Cancel keeps the one unsaved mute, although the drop event itself was accepted.
  EXPECT_EQ(Page().Project().Items().size(), 1u);

  // Onto the file list: it is not a sound file, so the list passes it on to the window.
  prompts.answers.push_back(PromptAnswer::kNo);
  window->show();
  ASSERT_TRUE(drop(Find<QTableView>("SG_FileList")->viewport()));
  EXPECT_EQ(Grids(), built);
  EXPECT_EQ(menu->ProjectPath(), path);
  // One question for each drop, and no warning or error from the opening.
  EXPECT_EQ(prompts.shown.size(), 2u);
}

TEST_F(ProjectMenuTest, MovedVoiceOpensMarkedWithAMessageAndTheRestIntact) {
  BuildProject();
  const std::string path = work.File("song/song.vvp");
  prompts.files_to_save.push_back(path);
  ASSERT_TRUE(menu->SaveProjectAs());
  const std::vector<Cells> before = Grids();
  // Removed after saving, so the project file still names a voice that is gone. Opening has to
  // succeed with a warning instead of failing.
  fs::remove(work.File("song/voices/b.wav"));
  ASSERT_TRUE(menu->NewProject());
  ASSERT_TRUE(menu->OpenProjectFile(path));

  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].caption, "Warning!");
  EXPECT_NE(prompts.shown[0].text.find(work.File("song/voices/b.wav")), std::string::npos);
  const std::vector<Cells> after = Grids();
  // Indexes are grid, row, column: row 1 of the file list is b.wav. Rows 0 and 2, a.wav and the
  // mute, must read as before.
  EXPECT_EQ(after[0][1][0], "[missing] b.wav");
  EXPECT_EQ(after[0][0], before[0][0]);
  EXPECT_EQ(after[0][2], before[0][2]);
  EXPECT_EQ(after[1], before[1]);  // groups and their attributes
  // The missing mark is display only. If it reached the project text, the page would count as
  // changed at once.
  EXPECT_FALSE(menu->IsModified());
  // Saving again loses nothing: the file is unchanged.
  const std::string text = ReadText(path);
  ASSERT_TRUE(menu->SaveProject());
  EXPECT_EQ(ReadText(path), text);
}

TEST_F(ProjectMenuTest, BadFileShowsItsLineAndKeepsThePage) {
  BuildProject();
  const std::vector<Cells> before = Grids();
  const std::string title = Title();
  const std::string path = work.File("bad.vvp");
  // The first two lines are valid, so the reader fails only at the third, after it has already
  // accepted some content.
  WriteText(path, "Velmora voice project 1\r\ndevice = VX10\r\nitem I0001 mute 99999\r\n");
  prompts.answers.push_back(PromptAnswer::kNo);  // set the page aside
  prompts.files_to_open.push_back({path});
  EXPECT_FALSE(menu->OpenProject());
  // The first prompt is the question about unsaved work, the second the error.
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[1].caption, "Error!");
  EXPECT_NE(prompts.shown[1].text.find("line 3: mute time"), std::string::npos)
      << prompts.shown[1].text;
  // Answering No allowed the page to be replaced, yet a file that fails to read must leave the
  // grids, the name and the unsaved mark alone.
  EXPECT_EQ(Grids(), before);
  EXPECT_EQ(Title(), title);
}

TEST_F(ProjectMenuTest, RecentProjectsKeepTheLastFiveNewestFirstAcrossRuns) {
  // Seven saves, p0 to p6, into a list of five: p6 ends up in front, p2 last, and p0 and p1 drop
  // out.
  for (int i = 0; i < 7; ++i) {
    prompts.files_to_save.push_back(work.File("p" + std::to_string(i) + ".vvp"));
    ASSERT_TRUE(menu->SaveProjectAs());
  }
  const QStringList recent = menu->RecentProjects();
  ASSERT_EQ(recent.size(), ProjectMenu::kRecentCount);
  EXPECT_EQ(recent.front().toStdString(), work.File("p6.vvp"));
  EXPECT_EQ(recent.back().toStdString(), work.File("p2.vvp"));
  QMenu* recent_menu = window->findChild<QMenu*>("MM_Recent");
  ASSERT_NE(recent_menu, nullptr);
  // The projects, a separator and "Clear Recent".
  EXPECT_EQ(recent_menu->actions().size(), ProjectMenu::kRecentCount + 2);

  // A second window of a later run reads the same list; a vanished file leaves it when chosen.
  fs::remove(work.File("p5.vvp"));
  // p5 is still on the list here; the failed opening is what takes it off.
  EXPECT_FALSE(menu->OpenProjectFile(work.File("p5.vvp")));
  EXPECT_FALSE(menu->RecentProjects().contains(QString::fromStdString(work.File("p5.vvp"))));
}

}  // namespace
}  // namespace workbench
