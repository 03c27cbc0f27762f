// Undo and Redo on the main window, offscreen: every kind of edit taken back and done again
// gives the saved file of before and after, the unsaved mark and the stack's clean state
// follow saving and undoing, edits that change nothing leave no step, and the keys (Ctrl+Z,
// Ctrl+Shift+Z, Ctrl+Y, Delete, Ctrl+Shift+S, Ctrl+Q) reach the actions they name.
#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUndoStack>

#include "project_menu/project_menu.h"
#include "testing/ui_test_support.h"
#include "ui/project_edits.h"

namespace workbench {
namespace {

using testing::ReadText;
using testing::WriteWave;

class EditMenuTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    menu = std::make_unique<ProjectMenu>(*window, prompts, work.File("recent.ini"));
    WriteWave(work.File("song/voices/a.wav"), 8000, 1600);
    WriteWave(work.File("song/voices/b.wav"), 16000, 3200);
    WriteWave(work.File("song/voices/c.wav"), 8000, 800);
  }

 public:  // for the table of edits
  using MainWindowFixture::Find;
  using MainWindowFixture::Page;
  using MainWindowFixture::Trigger;

  QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
  QUndoStack& Stack() { return Page().Edits().Stack(); }

  // Two files, one of them compressed, a mute, and entries in groups 1 and 3.
  void BuildProject() {
    prompts.files_to_open.push_back(
        {work.File("song/voices/a.wav"), work.File("song/voices/b.wav")});
    Page().PMB_AddClick();
    Page().SelectFileRow(1);
    Page().BT_EditFLClick();
    AddMute("0750");
    for (int row : {0, 2, 1}) {
      Page().SelectFileRow(row);
      Page().SG_FileListDblClick();
    }
    Page().SelectGroup(2);
    Page().SG_FileListDblClick();
    Page().SelectGroup(0);
  }

  void AddMute(const char* time) {
    Trigger("PMB_AddMute");
    Find<QLineEdit>("LE_SilTime")->setText(time);
    Find<QPushButton>("BT_MuteTimeSet")->click();
  }

  // The bytes "Save" writes now.
  std::string Saved() {
    EXPECT_TRUE(menu->SaveProject());
    return ReadText(path);
  }

  bool Marked() { return window->windowTitle().contains('*'); }

  // Shown and active, so that key presses reach the shortcuts.
  void ShowWindow() {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

 public:  // the test bodies' own data
  testing::ScratchFolder work;
  std::unique_ptr<ProjectMenu> menu;
  std::string path = work.File("song/song.vvp");
};

struct EditCase {
  const char* name;
  std::function<void(EditMenuTest&)> prepare;  // part of the saved "before"
  std::function<void(EditMenuTest&)> edit;     // exactly one step
};

class EveryEditTest : public EditMenuTest, public ::testing::WithParamInterface<EditCase> {};

// Catches an edit kind that is not undoable, takes back too little or too much (a device
// change that leaves the groups or the pin lists behind), or is split into several steps.
TEST_P(EveryEditTest, UndoAndRedoGiveTheSavedFileOfBeforeAndAfter) {
  BuildProject();
  if (GetParam().prepare)
    GetParam().prepare(*this);
  prompts.files_to_save.push_back(path);
  ASSERT_TRUE(menu->SaveProjectAs());
  const std::string before = ReadText(path);
  const int steps = Stack().count();

  GetParam().edit(*this);
  ASSERT_EQ(Stack().count(), steps + 1) << "one step per edit";
  const std::string after = Saved();
  ASSERT_NE(after, before);

  Trigger("MMB_Undo");
  EXPECT_EQ(Saved(), before);
  Trigger("MMB_Redo");
  EXPECT_EQ(Saved(), after);
  Trigger("MMB_Undo");
  EXPECT_EQ(Saved(), before);
}

const EditCase kEdits[] = {
    {"AddFiles", nullptr,
     [](EditMenuTest& t) {
       t.prompts.files_to_open.push_back({t.work.File("song/voices/c.wav")});
       t.Trigger("PMB_Add");
     }},
    {"AddMute", nullptr, [](EditMenuTest& t) { t.AddMute("20"); }},
    {"MuteTime", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectFileRow(2);
       t.Find<QPushButton>("BT_EditFL")->click();
       t.Find<QLineEdit>("LE_SilTime")->setText("99");
       t.Find<QPushButton>("BT_MuteTimeSet")->click();
     }},
    {"RemoveItemWithItsEntries", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectFileRow(1);
       t.Find<QPushButton>("BT_Remove")->click();
     }},
    {"EditType", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectFileRow(0);
       t.Find<QPushButton>("BT_EditFL")->click();
     }},
    // a, the compressed b and the mute selected: a and b become compressed together.
    {"EditSeveralSelected", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectFileRows({0, 1, 2});
       t.Find<QPushButton>("BT_EditFL")->click();
     }},
    {"CompressToFit",
     [](EditMenuTest& t) {
       WriteWave(t.work.File("song/voices/long.wav"), 8000, 32000);
       t.prompts.files_to_open.push_back({t.work.File("song/voices/long.wav")});
       t.Trigger("PMB_Add");
     },
     [](EditMenuTest& t) { t.Find<QPushButton>("BT_CompressFit")->click(); }},
    {"CompressionFormat", nullptr,
     [](EditMenuTest& t) { t.Combo("CB_ComFmt")->setCurrentIndex(1); }},
    {"AdpcmEncoder", nullptr, [](EditMenuTest& t) { t.Combo("CB_AdpcmEnc")->setCurrentIndex(1); }},
    {"Device", nullptr, [](EditMenuTest& t) { t.Combo("CB_Device")->setCurrentText("VX85"); }},
    {"TriggerModeWithFewerGroups", nullptr,
     [](EditMenuTest& t) { t.Combo("CB_TgMode")->setCurrentIndex(1); }},
    {"GroupsDroppedWithTheirEntries",
     [](EditMenuTest& t) {
       t.Page().SelectGroup(6);
       t.Page().SelectFileRow(0);
       t.Page().SG_FileListDblClick();
     },
     [](EditMenuTest& t) {
       t.prompts.answers.push_back(PromptAnswer::kYes);
       t.Combo("CB_TgMode")->setCurrentIndex(1);
     }},
    {"VoiceOutput", nullptr, [](EditMenuTest& t) { t.Combo("CB_VoutSel")->setCurrentIndex(3); }},
    {"GroupAttributes", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectGroup(2);
       t.Page().SG_GrpListDblClick();
       t.Find<QRadioButton>("RG_Lvl_1")->setChecked(true);
       t.Find<QRadioButton>("RG_Hld_1")->setChecked(true);
       t.Find<QRadioButton>("RG_Rtg_1")->setChecked(true);
       t.Find<QPushButton>("BT_GrpSetOK")->click();
     }},
    {"AppendToGroup", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectFileRow(2);
       t.Page().SG_FileListDblClick();
     }},
    {"RemoveEntry", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectGroupEntry(1);
       t.Page().PMB_GrpRemoveClick();
     }},
    {"MoveUp", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectGroupEntry(2);
       t.Page().PMB_MoveUpClick();
     }},
    {"MoveDown", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectGroupEntry(0);
       t.Page().PMB_MoveDnClick();
     }},
    {"BusyFlag", nullptr,
     [](EditMenuTest& t) {
       t.Page().SelectGroupEntry(1);
       t.Page().SG_GrpTabDblClick();
     }},
};

INSTANTIATE_TEST_SUITE_P(Edits, EveryEditTest, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// Catches a mark that stays after undoing to the saved state, or a stack whose clean state
// does not move with Save, New and Open.
TEST_F(EditMenuTest, UnsavedMarkAndCleanStateFollowSaveAndUndo) {
  BuildProject();
  prompts.files_to_save.push_back(path);
  ASSERT_TRUE(menu->SaveProjectAs());
  EXPECT_TRUE(Stack().isClean());
  EXPECT_FALSE(Marked());

  Combo("CB_ComFmt")->setCurrentIndex(1);
  EXPECT_FALSE(Stack().isClean());
  EXPECT_TRUE(Marked());
  Trigger("MMB_Undo");
  EXPECT_TRUE(Stack().isClean());
  EXPECT_FALSE(Marked());
  Trigger("MMB_Redo");
  EXPECT_TRUE(Marked());

  ASSERT_TRUE(menu->SaveProject());  // the saved state moves to the edit
  EXPECT_FALSE(Marked());
  Trigger("MMB_Undo");
  EXPECT_FALSE(Stack().isClean());
  EXPECT_TRUE(Marked());
  EXPECT_EQ(Find<QAction>("MMB_Redo")->text(), "&Redo Compression Format");

  ASSERT_TRUE(menu->OpenProjectFile(path));
  EXPECT_FALSE(Stack().canUndo());
  EXPECT_FALSE(Stack().canRedo());
  EXPECT_FALSE(Find<QAction>("MMB_Undo")->isEnabled());
  EXPECT_EQ(Combo("CB_ComFmt")->currentIndex(), 1);
  Page().SelectFileRow(0);
  Page().BT_RemoveClick();
  prompts.answers.push_back(PromptAnswer::kNo);
  ASSERT_TRUE(menu->NewProject());
  EXPECT_EQ(Stack().count(), 0);
}

// Catches steps that take back nothing: the same state before and after.
TEST_F(EditMenuTest, EditsThatChangeNothingLeaveNoStep) {
  BuildProject();
  const int steps = Stack().count();
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeCancel")->click();
  AddMute("0750");  // the same as another mute: dropped again
  Page().SelectGroupEntry(0);
  Page().PMB_MoveUpClick();
  Page().SelectGroupEntry(2);
  Page().PMB_MoveDnClick();
  Page().SelectGroupEntry(5);  // an empty row
  Page().SG_GrpTabDblClick();
  Page().PMB_GrpRemoveClick();
  Page().SelectGroup(6);
  Page().SelectFileRow(0);
  Page().SG_FileListDblClick();  // an entry in group 7, then a setting without it, declined
  prompts.answers.push_back(PromptAnswer::kNo);
  Combo("CB_TgMode")->setCurrentIndex(1);
  EXPECT_EQ(Combo("CB_TgMode")->currentIndex(), 0);
  EXPECT_EQ(Stack().count(), steps + 1);
  EXPECT_EQ(Stack().undoText(), "Add to Group");
}

// Catches a mute without a time slipping into a step of another edit made while the mute
// box is open, and an undo that leaves the box open on a row that is gone.
TEST_F(EditMenuTest, OpenMuteBoxStaysOutOfOtherStepsAndUndoClosesIt) {
  BuildProject();
  const VoiceProject before = Page().Project();
  Trigger("PMB_AddMute");
  Page().SelectGroupEntry(0);
  Page().SG_GrpTabDblClick();
  EXPECT_EQ(Stack().undoText(), "Busy Enable");
  Find<QPushButton>("BT_MuteTimeCancel")->click();
  EXPECT_EQ(Stack().undoText(), "Busy Enable");
  Trigger("MMB_Undo");
  EXPECT_EQ(Page().Project(), before);

  Trigger("PMB_AddMute");
  Trigger("MMB_Redo");
  EXPECT_TRUE(Find<QWidget>("GB_MuteTime")->isHidden());
  EXPECT_TRUE(Find<QTableView>("SG_FileList")->isEnabled());
  EXPECT_EQ(Page().Project().Items(), before.Items());
  EXPECT_FALSE(Page().Project().Groups()[0].entries[0].busy);
}

// Catches a moved entry that loses the selection, so a second Move Down moves another one.
TEST_F(EditMenuTest, MovedEntryStaysSelected) {
  BuildProject();
  Page().SelectGroupEntry(0);
  Page().PMB_MoveDnClick();
  EXPECT_EQ(Page().SelectedGroupEntry(), 1);
  Page().PMB_MoveDnClick();
  EXPECT_EQ(Page().SelectedGroupEntry(), 2);
  EXPECT_EQ(Cell("SG_GrpTab", 2, 5), "I00011");
  Page().PMB_MoveDnClick();  // already last: stays
  EXPECT_EQ(Page().SelectedGroupEntry(), 2);
  Page().PMB_MoveUpClick();
  EXPECT_EQ(Page().SelectedGroupEntry(), 1);
  EXPECT_EQ(Cell("SG_GrpTab", 1, 5), "I00011");
}

// Catches keys bound to nothing (platform themes without Save As or Quit), or Delete
// removing from the grid that does not have the focus.
TEST_F(EditMenuTest, KeysReachUndoRedoDeleteSaveAsAndQuit) {
  BuildProject();
  ShowWindow();
  auto* files = Find<QTableView>("SG_FileList");
  auto* entries = Find<QTableView>("SG_GrpTab");
  const VoiceProject built = Page().Project();

  files->setFocus();
  Page().SelectFileRow(2);  // the mute, in group 1
  QTest::keyClick(files, Qt::Key_Delete);
  ASSERT_EQ(Page().Project().Items().size(), 2u);
  EXPECT_EQ(Cell("SG_GrpTab", 0, 5), "I00011");
  EXPECT_EQ(Cell("SG_GrpTab", 1, 5), "I00021");

  entries->setFocus();
  Page().SelectGroupEntry(0);
  QTest::keyClick(entries, Qt::Key_Delete);
  EXPECT_EQ(Page().Project().Items().size(), 2u);
  EXPECT_EQ(Page().Project().Groups()[0].entries.size(), 1u);

  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Page().Project(), built);
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Page().Project().Items().size(), 2u);
  QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Page().Project().Groups()[0].entries.size(), 1u);

  prompts.files_to_save.push_back(path);
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(menu->ProjectPath(), path);
  QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(prompts.shown.empty());  // saved: nothing to ask
}

TEST_F(EditMenuTest, ClearRecentEmptiesTheListForLaterRuns) {
  prompts.files_to_save.push_back(path);
  ASSERT_TRUE(menu->SaveProjectAs());
  ASSERT_EQ(menu->RecentProjects().size(), 1);
  Trigger("MMB_ClearRecent");
  EXPECT_TRUE(menu->RecentProjects().isEmpty());
  EXPECT_FALSE(Find<QMenu>("MM_Recent")->isEnabled());
}

}  // namespace
}  // namespace workbench
