/*
 * Drives the compiler page inside a real main window, finding widgets by object name and reading
 * grid cells as the text the user sees. File dialogs, message boxes and opened documents go
 * through the fixture's prompts, which hand out prepared answers and record what was shown. Most
 * tests add small voice files, act through buttons, menu actions or the page's own handlers, then
 * compare cells, enabled states and the memory label. Row, group and entry arguments count from 0,
 * while the codes in the cells count from 1. The order of steps matters, because the page acts on
 * the current selection and adding an item selects it.
 */
#include "ui/compiler_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

#include "core/script_writer.h"
#include "testing/ui_test_support.h"
#include "testing/voice_items.h"
#include "ui/memory_gauge.h"
#include "ui/project_edits.h"

namespace workbench {
namespace {

using CompilerPageTest = testing::MainWindowFixture;

TEST_F(CompilerPageTest, StartsWithFirstDeviceItsModesPinsAndGroups) {
  EXPECT_EQ(Find<QComboBox>("CB_Device")->currentText(), "VX10");
  EXPECT_EQ(Find<QComboBox>("CB_TgMode")->count(), 2);
  EXPECT_EQ(Find<QComboBox>("CB_VoutSel")->currentText(), "VOUT[PWM] - Level 1");
  EXPECT_EQ(Find<QComboBox>("CB_VoutSel")->count(), 4);
  EXPECT_EQ(Find<QTableWidget>("SG_IOSetting")->item(1, 10)->text(), "S11");
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 8);
  EXPECT_EQ(Cell("SG_GrpList", 7, 0), "Group: 008");
  EXPECT_EQ(Cell("SG_GrpList", 0, 1), "Level");
  // The file list shows 22 blank rows when the project has no items; items are added to that
  // number and do not use it up.
  EXPECT_EQ(Grid("SG_FileList")->rowCount(), 22);
  EXPECT_EQ(Grid("SG_GrpTab")->rowCount(), 12);
  EXPECT_EQ(Grid("SG_FileList")->headerData(6, Qt::Horizontal).toString(), "I0000");
  // Empty project: 1536 + 48 + 4 * 8 + 8 * 8 = 1680 of 32768 bytes.
  EXPECT_EQ(Find<QLabel>("LB_MemUsg")->text(), "Memory Usage: 5%");
  EXPECT_TRUE(Find<QPushButton>("BT_Compile")->isEnabled());
}

// Both files are 8-bit at 8000 Hz, so the length in samples is also the size in bytes.
TEST_F(CompilerPageTest, AddingFilesFillsTheListAndTheGauge) {
  AddFiles({{"hello.wav", 1000}, {"bye.wav", 2000}});
  EXPECT_EQ(Grid("SG_FileList")->rowCount(), 2 + 22);
  EXPECT_EQ(Cell("SG_FileList", 1, 0), "bye.wav");
  EXPECT_EQ(Cell("SG_FileList", 1, 1), "8000");
  EXPECT_EQ(Cell("SG_FileList", 1, 2), "2000");
  EXPECT_EQ(Cell("SG_FileList", 1, 3), "8-bit PCM");
  EXPECT_EQ(Cell("SG_FileList", 1, 6), "I0002");
  // The last file added becomes the current row, which is what enables Remove and Play without a
  // click in the list.
  EXPECT_EQ(Page().SelectedFileRow(), 1);
  EXPECT_TRUE(Find<QPushButton>("BT_Remove")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("BT_PlayVoice")->isEnabled());
  // 1680 + 3000 = 4680 of 32768 bytes.
  EXPECT_EQ(Find<QLabel>("LB_MemUsg")->text(), "Memory Usage: 14%");
  EXPECT_EQ(Find<MemoryGauge>("CG_MemUsg")->Value(), 4680);
}

// Four bytes are a RIFF tag without the rest of its header, so the reader has to refuse the file.
// The count of 22 rows shows that no half-read item was left behind.
TEST_F(CompilerPageTest, RefusedFileShowsItsBoxAndAddsNothing) {
  testing::WriteText(folder.File("broken.wav"), "RIFF");
  prompts.files_to_open.push_back({folder.File("broken.wav")});
  Trigger("PMB_Add");
  // Asserted, not expected, because the next line indexes the first box.
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].caption, "Add File Error!");
  EXPECT_EQ(Grid("SG_FileList")->rowCount(), 22);
}

// Catches a gauge or Compile button that ignores the chip size.
TEST_F(CompilerPageTest, ProjectTooLargeForChipTurnsLabelRedAndDisablesCompile) {
  // 1680 + 40000 = 41680 bytes, more than the 32768 of the device.
  AddFiles({{"long.wav", 40000}});
  EXPECT_FALSE(Find<QPushButton>("BT_Compile")->isEnabled());
  EXPECT_TRUE(Find<QLabel>("LB_MemUsg")->styleSheet().contains("#ff0000"));
  // The new file is still selected, so Remove takes it out without a selection step, and the page
  // has to recompute both label and button.
  Find<QPushButton>("BT_Remove")->click();
  EXPECT_TRUE(Find<QPushButton>("BT_Compile")->isEnabled());
  EXPECT_TRUE(Find<QLabel>("LB_MemUsg")->styleSheet().contains("#0000ff"));
}

// Adding a mute opens the time box with the item already in the list. While the box is open the
// list and the item button are locked, so the row being edited cannot change under it.
TEST_F(CompilerPageTest, AddedMuteOpensTheBoxAndOkAcceptsTheTime) {
  Trigger("PMB_AddMute");
  auto* box = Find<QGroupBox>("GB_MuteTime");
  EXPECT_FALSE(box->isHidden());
  EXPECT_EQ(Find<QLineEdit>("LE_SilTime")->text(), "1");
  EXPECT_FALSE(Find<QTableView>("SG_FileList")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("BT_ItemCtl")->isEnabled());

  // Zero is below the accepted range: the warning comes up and the box stays open for another try.
  Find<QLineEdit>("LE_SilTime")->setText("0");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  EXPECT_FALSE(box->isHidden());
  EXPECT_EQ(prompts.shown.back().caption, "Warning!");

  Find<QLineEdit>("LE_SilTime")->setText("250");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  EXPECT_TRUE(box->isHidden());
  EXPECT_EQ(Cell("SG_FileList", 0, 0), "Mute: 250 mS");
  EXPECT_EQ(Cell("SG_FileList", 0, 1), "--");
  EXPECT_EQ(Cell("SG_FileList", 0, 5), "*Mute250");
  EXPECT_TRUE(Find<QTableView>("SG_FileList")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("BT_EditFL")->isEnabled());
  // A mute can be edited but has no file to play.
  EXPECT_FALSE(Find<QPushButton>("BT_PlayVoice")->isEnabled());
}

// A mute that was just added and has no accepted time yet goes away with Cancel, and the controls
// the box had locked come back.
TEST_F(CompilerPageTest, CancelledMuteBoxDropsTheMute) {
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeCancel")->click();
  EXPECT_TRUE(Find<QGroupBox>("GB_MuteTime")->isHidden());
  EXPECT_EQ(Grid("SG_FileList")->rowCount(), 22);
  EXPECT_TRUE(Find<QPushButton>("BT_ItemCtl")->isEnabled());
}

// Catches a Cancel that deletes an existing mute the user only meant to look at.
TEST_F(CompilerPageTest, CancelledEditOfExistingMuteKeepsItsTime) {
  Trigger("PMB_AddMute");
  Find<QLineEdit>("LE_SilTime")->setText("300");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  // Puts the mute into the first group, so that a Cancel which deleted the item would also show in
  // the group's codes.
  Page().SelectGroup(0);
  Page().SG_FileListDblClick();
  Page().SelectFileRow(0);
  Find<QPushButton>("BT_EditFL")->click();
  EXPECT_EQ(Find<QLineEdit>("LE_SilTime")->text(), "300");
  // The refused 0 must not be stored on the way: after Cancel the time is the last accepted one,
  // 300.
  Find<QLineEdit>("LE_SilTime")->setText("0");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  Find<QPushButton>("BT_MuteTimeCancel")->click();
  EXPECT_EQ(Cell("SG_FileList", 0, 0), "Mute: 300 mS");
  EXPECT_EQ(Cell("SG_FileList", 0, 5), "*Mute300");
  // The code is the item number in four digits and then 1 for enabled: item 1 is still there and
  // still plays.
  EXPECT_EQ(Cell("SG_GrpList", 0, 5), "I00011");
}

// Catches a warning box that re-enables Edit/Remove under the open mute box,
// after which Remove shifts the rows and the mute time lands on a WAV item.
class MuteBoxWarningTest : public CompilerPageTest,
                           public ::testing::WithParamInterface<const char*> {};

// The list becomes mute 300, voice.wav, mute 500, and the box is opened on the first. Return in
// the field takes the place of the OK button here.
TEST_P(MuteBoxWarningTest, WarningKeepsControlsDisabledAndEditsOnlyTheMute) {
  auto* field = Find<QLineEdit>("LE_SilTime");
  Trigger("PMB_AddMute");
  field->setText("300");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  AddFiles({{"voice.wav", 100}});
  Trigger("PMB_AddMute");
  field->setText("500");
  Find<QPushButton>("BT_MuteTimeSet")->click();

  Page().SelectFileRow(0);
  Find<QPushButton>("BT_EditFL")->click();
  field->setText(GetParam());
  prompts.answers.push_back(PromptAnswer::kCancel);  // Cancel in the "same mute" box
  QTest::keyClick(field, Qt::Key_Return);
  // One box in all: the two mutes added above were accepted without a warning.
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_FALSE(Find<QGroupBox>("GB_MuteTime")->isHidden());
  EXPECT_FALSE(Find<QPushButton>("BT_EditFL")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("BT_Remove")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("BT_PlayVoice")->isEnabled());
  EXPECT_FALSE(Find<QTableView>("SG_FileList")->isEnabled());

  // A click on a disabled button does nothing. Had the warning enabled it again, row 0 would be
  // removed here and the 250 below would land on voice.wav.
  Find<QPushButton>("BT_Remove")->click();
  field->setText("250");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(Find<QGroupBox>("GB_MuteTime")->isHidden());
  EXPECT_EQ(Cell("SG_FileList", 0, 0), "Mute: 250 mS");
  EXPECT_EQ(Cell("SG_FileList", 1, 0), "voice.wav");
  EXPECT_EQ(Cell("SG_FileList", 1, 3), "8-bit PCM");
  // The path is checked as well as the name, since a mute time written to this row would replace
  // it with a "*Mute" text.
  EXPECT_EQ(Cell("SG_FileList", 1, 5), QString::fromStdString(folder.File("voice.wav")));
}

INSTANTIATE_TEST_SUITE_P(OutOfRangeAndSameMute, MuteBoxWarningTest,
                         ::testing::Values("abc", "same"));

// Follows one group through adding, disabling, reordering and changing attributes. Each step is
// checked in the group list, where the entries stand as one joined string of codes.
TEST_F(CompilerPageTest, GroupsCollectEntriesTogglesAndAttributes) {
  AddFiles({{"a.wav", 100}, {"b.wav", 100}});
  Page().SelectGroup(1);
  Page().SelectFileRow(0);
  Page().SG_FileListDblClick();
  Page().SelectFileRow(1);
  Page().SG_FileListDblClick();
  // Each entry takes six characters: "I", four digits of item number and the enable flag. Items 1
  // and 2, both enabled, read I0001+1 and I0002+1.
  EXPECT_EQ(Cell("SG_GrpList", 1, 5), "I00011I00021");
  EXPECT_EQ(Cell("SG_GrpTab", 0, 0), "a.wav");
  EXPECT_EQ(Cell("SG_GrpTab", 1, 3), "Enable");
  EXPECT_EQ(Cell("SG_GrpTab", 1, 5), "I00021");

  // A double click on an entry switches its flag, so I00021 turns into I00020 while the item
  // number stays.
  Page().SelectGroupEntry(1);
  Page().SG_GrpTabDblClick();
  EXPECT_EQ(Cell("SG_GrpTab", 1, 3), "Disable");
  Page().SelectGroupEntry(1);
  // The second entry moves above the first, and the joined string changes its order with it.
  Page().PMB_MoveUpClick();
  EXPECT_EQ(Cell("SG_GrpList", 1, 5), "I00020I00011");

  // Opens the attribute panel for the selected group; the group list is locked until OK so that
  // the panel keeps its group.
  Page().SG_GrpListDblClick();
  EXPECT_FALSE(Find<QFrame>("PL_GrpSet")->isHidden());
  EXPECT_FALSE(Find<QTableView>("SG_GrpList")->isEnabled());
  Find<QRadioButton>("RG_Lvl_1")->setChecked(true);
  Find<QRadioButton>("RG_Rtg_1")->setChecked(true);
  Find<QPushButton>("BT_GrpSetOK")->click();
  EXPECT_TRUE(Find<QFrame>("PL_GrpSet")->isHidden());
  EXPECT_EQ(Cell("SG_GrpList", 1, 1), "Edge");
  EXPECT_EQ(Cell("SG_GrpList", 1, 2), "UnHoldable");
  EXPECT_EQ(Cell("SG_GrpList", 1, 3), "Retrigger");

  // Removing an item takes its codes out of every group.
  Page().SelectFileRow(0);
  Find<QPushButton>("BT_Remove")->click();
  EXPECT_EQ(Cell("SG_GrpList", 1, 5), "I00020");
}

// The entry sits in the third group, so it fits in every setting used here and no question is
// asked. Groups shrink from 8 to 4 with the mode, stay at 4 on the larger device and grow back to
// 8 on the first.
TEST_F(CompilerPageTest, DeviceChangeRebuildsOutputsModesAndGroups) {
  AddFiles({{"a.wav", 100}});
  Page().SelectGroup(2);
  Page().SG_FileListDblClick();
  Find<QComboBox>("CB_TgMode")->setCurrentIndex(1);  // "Busy Output": MaxSec 4
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 4);
  EXPECT_EQ(Cell("SG_GrpList", 2, 5), "I00011");

  Find<QComboBox>("CB_Device")->setCurrentText("VX85");
  // The new device has a single mode, so the index of "Busy Output" cannot be carried over and the
  // first mode is taken.
  EXPECT_EQ(Find<QComboBox>("CB_TgMode")->currentText(), "Key Trigger");
  EXPECT_EQ(Find<QComboBox>("CB_TgMode")->count(), 1);
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 4);
  EXPECT_EQ(Cell("SG_GrpList", 2, 5), "I00011");
  EXPECT_EQ(Page().DeviceSection(), "Z4");
  EXPECT_EQ(Page().DeviceSize(), 262144);
  // The 100 bytes of voice are far under one percent of 262144, and the label shows whole
  // percents.
  EXPECT_EQ(Find<QLabel>("LB_MemUsg")->text(), "Memory Usage: 0%");

  Find<QComboBox>("CB_Device")->setCurrentText("VX10");
  // Going back starts at the device's first mode; the "Busy Output" chosen earlier is not
  // remembered.
  EXPECT_EQ(Find<QComboBox>("CB_TgMode")->currentText(), "Key Trigger");
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 8);
  // The groups that reappear have the default attributes.
  EXPECT_EQ(Cell("SG_GrpList", 7, 1), "Level");
}

// Catches entries dropped without a word when the new setting has fewer groups.
TEST_F(CompilerPageTest, FewerGroupsAskFirstAndNoKeepsSettingAndEntries) {
  AddFiles({{"a.wav", 100}});
  // Index 6 is group 7, beyond the 4 groups that both changes below allow.
  Page().SelectGroup(6);
  Page().SG_FileListDblClick();
  // Moved off its default so that a refused device change which resets the output would be
  // noticed.
  Find<QComboBox>("CB_VoutSel")->setCurrentIndex(2);
  // One No for the mode change and one for the device change.
  prompts.answers = {PromptAnswer::kNo, PromptAnswer::kNo};
  Find<QComboBox>("CB_TgMode")->setCurrentIndex(1);  // "Busy Output": 4 groups
  ASSERT_EQ(prompts.shown.size(), 1u);
  // The range ends at 7, the highest group with entries, although the page has 8 groups.
  EXPECT_EQ(prompts.shown[0].text,
            "The new setting has 4 voice groups: the entries of groups 5 to 7 will be removed. "
            "Remove them?");
  EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::kYesNo);
  // The combo had already moved when the question came up, so a No has to bring it back as well as
  // keep the project.
  EXPECT_EQ(Find<QComboBox>("CB_TgMode")->currentIndex(), 0);
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 8);
  EXPECT_EQ(Cell("SG_GrpList", 6, 5), "I00011");

  Find<QComboBox>("CB_Device")->setCurrentText("VX85");
  EXPECT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(Find<QComboBox>("CB_Device")->currentText(), "VX10");
  // Two modes mean that the mode list still belongs to the old device, not to the refused one with
  // its single mode.
  EXPECT_EQ(Find<QComboBox>("CB_TgMode")->count(), 2);
  EXPECT_EQ(Find<QComboBox>("CB_VoutSel")->currentIndex(), 2);
  EXPECT_EQ(Cell("SG_GrpList", 6, 5), "I00011");
  EXPECT_EQ(Page().DeviceSection(), "Z1");

  // Both prepared answers are used up by now, so the question gets the prompts' default answer.
  Find<QComboBox>("CB_Device")->setCurrentText("VX85");  // Yes
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 4);
  // Zero means that no group has entries: the one in group 7 went with its group.
  EXPECT_EQ(Page().Project().HighestUsedGroup(), 0);
}

TEST_F(CompilerPageTest, CompressionChangeRetypesCompressedItems) {
  AddFiles({{"a.wav", 16000}, {"b.wav", 16000}});
  Page().SelectFileRow(0);
  // The click turns the selected file from raw to the project's format; the other file stays raw
  // as the control.
  Find<QPushButton>("BT_EditFL")->click();
  EXPECT_EQ(Cell("SG_FileList", 0, 3), "4-bit ADPCM");
  // 16000 samples at 4 bits are 8000 bytes, and the listed size is 4 more.
  EXPECT_EQ(Cell("SG_FileList", 0, 2), "8004");
  Find<QComboBox>("CB_ComFmt")->setCurrentIndex(1);
  EXPECT_EQ(Cell("SG_FileList", 0, 3), "5-bit u-Law");
  // At 5 bits the same samples take 10000 bytes, and the listed size is 14 more. Type and size
  // must both follow the format, while the raw item below keeps its own.
  EXPECT_EQ(Cell("SG_FileList", 0, 2), "10014");
  EXPECT_EQ(Cell("SG_FileList", 1, 3), "8-bit PCM");
}

// Catches a combo that does not reach the project, and so neither the script nor the file.
TEST_F(CompilerPageTest, BestQualityEncoderReachesTheScript) {
  EXPECT_EQ(Find<QComboBox>("CB_AdpcmEnc")->currentText(), "Standard");
  AddFiles({{"a.wav", 100}});
  Page().SelectGroup(0);
  Page().SG_FileListDblClick();
  Find<QComboBox>("CB_AdpcmEnc")->setCurrentText("Best quality");
  EXPECT_EQ(Page().Project().AdpcmEncoderIndex(), 1);
  // The job is taken after the combo changed, so it has to carry the new choice into the written
  // script.
  const CompileJob job = Page().Job();
  EXPECT_EQ(WriteScriptFiles(job.Project(), job.Script(), folder.File("temp")), 0);
  EXPECT_NE(
      testing::ReadText(folder.File("temp/Script.txt")).find(".Global        $Search = 8\r\n"),
      std::string::npos);
  // A reset has to reach the combo too, or the next project would show an encoder it does not use.
  Page().ResetProject();
  EXPECT_EQ(Find<QComboBox>("CB_AdpcmEnc")->currentIndex(), 0);
}

TEST_F(CompilerPageTest, JobTakesThePageSelectionsIntoTheScriptFiles) {
  AddFiles({{"a.wav", 100}});
  Page().SelectGroup(0);
  Page().SG_FileListDblClick();
  const CompileJob job = Page().Job();
  // A return of 0 means that the files were written, which the read below depends on.
  EXPECT_EQ(WriteScriptFiles(job.Project(), job.Script(), folder.File("temp")), 0);
  std::string table = testing::ReadText(folder.File("temp/Table.txt"));
  // Both lines are matched as one string, so their order and their CRLF line ends are checked
  // together with the selections.
  EXPECT_NE(table.find("Mode        : Key Trigger(Z121)\r\nOutput      : N.C.\r\n"),
            std::string::npos);
}

TEST_F(CompilerPageTest, ApplicationNoteOpensTheDeviceFolderDocument) {
  // The document has to exist before the click, since a missing one is reported and not opened.
  // The prompts record the path, so no viewer starts.
  testing::WriteText(folder.File("bin/1x1/Z1x1.pdf"), "%PDF-1.4\n");
  Find<QPushButton>("BT_AppNote")->click();
  ASSERT_EQ(prompts.opened_urls.size(), 1u);
  EXPECT_EQ(prompts.opened_urls[0], folder.Path() + "/bin/1x1/Z1x1.pdf");
}

// Catches an "Application Note" click that does nothing visible.
TEST_F(CompilerPageTest, ApplicationNoteWithoutViewerOrFileSaysSoInTheStatusBar) {
  // Nothing has been written to the folder yet, which gives the first message. Once the file
  // exists and opening is set to fail, the second one must appear, so the user can tell the two
  // causes apart.
  Find<QPushButton>("BT_AppNote")->click();
  EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
            "Application note not found: " + folder.Path() + "/bin/1x1/Z1x1.pdf");
  testing::WriteText(folder.File("bin/1x1/Z1x1.pdf"), "%PDF-1.4\n");
  prompts.opens_externally = false;
  Find<QPushButton>("BT_AppNote")->click();
  EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
            "No PDF viewer could open " + folder.Path() + "/bin/1x1/Z1x1.pdf");
}

TEST_F(CompilerPageTest, StatusBarShowsTipWhileMouseIsOverControl) {
  auto* list = Find<QTableView>("SG_FileList");
  // The events are sent straight to the list, so the test needs no mouse position and no visible
  // window.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(list, &enter);
  EXPECT_EQ(window->statusBar()->currentMessage(),
            "Double click the File Name to add sound to Group. ");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(list, &leave);
  EXPECT_EQ(window->statusBar()->currentMessage(), "");
}

// The group is built as a.wav, mute, a.wav. The preview has to drop the mute but keep the repeat,
// so the result holds the same path twice.
TEST_F(CompilerPageTest, PlayRequestsCarryTheFilesOfGroupWithoutMutes) {
  AddFiles({{"a.wav", 100}});
  Trigger("PMB_AddMute");
  // The box opens with an accepted time of 1, so it can be confirmed as it stands.
  Find<QPushButton>("BT_MuteTimeSet")->click();
  Page().SelectGroup(0);
  for (int row : {0, 1, 0}) {
    Page().SelectFileRow(row);
    Page().SG_FileListDblClick();
  }
  EXPECT_EQ(Page().GroupPreviewPaths(0),
            QStringList({QString::fromStdString(folder.File("a.wav")),
                         QString::fromStdString(folder.File("a.wav"))}));
}

// The page shows whatever the project state holds, however it got there (Open, Undo, another
// model user): catches a page that keeps values of its own, such as the device read back from
// its list's text.
TEST_F(CompilerPageTest, PageShowsTheStateAndReadsNoValueFromItsLists) {
  AddFiles({{"a.wav", 100}});
  // A copy is edited and put back whole, past every control of the page, so what the widgets show
  // afterwards can only come from the state.
  ProjectSnapshot values = window->State().Values();
  values.device = "VX85";
  values.voice_output = "COUT[DAC]";
  // Matches the four groups that the new device offers.
  values.project.SetGroupCount(4);
  values.project.AppendToGroup(1, 0);
  values.project.MutableGroup(1).hold = HoldMode::kHoldable;
  window->State().Replace(values);

  EXPECT_EQ(Find<QComboBox>("CB_Device")->currentText(), "VX85");
  EXPECT_EQ(Find<QComboBox>("CB_VoutSel")->currentText(), "COUT[DAC]");
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 4);
  EXPECT_EQ(Cell("SG_GrpList", 1, 2), "Holdable");
  EXPECT_EQ(Cell("SG_GrpList", 1, 5), "I00011");
  // A list whose text changes (a size shown beside the name, another language) changes nothing.
  Find<QComboBox>("CB_Device")->setItemText(Find<QComboBox>("CB_Device")->currentIndex(), "x");
  // Were the symbol read back from the combo's text, it would now be "x" and the job's section
  // could not be found.
  EXPECT_EQ(Page().DeviceSymbol(), "VX85");
  EXPECT_EQ(Page().Job().DeviceSection(), "Z4");
  EXPECT_EQ(Page().Job().VoiceOutput(), "COUT[DAC]");
}

// A voice file gone missing since it was added (rate 0) plays neither from the button nor from
// the pop-up: catches the two controls enabled under different rules.
TEST_F(CompilerPageTest, PlayIsEnabledByOneRuleOnButtonAndPopUp) {
  AddFiles({{"a.wav", 100}});
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  VoiceProject project = Page().Project();
  project.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, folder.File("gone.wav"), 0, 0));
  // Restoring puts the prepared project on the page with the device, mode and output it already
  // has, which leaves the added item as the only difference.
  Page().RestoreProject(Page().DeviceSymbol(), Page().TriggerModeText(), Page().VoiceOutputText(),
                        project);
  auto* list = Find<QTableView>("SG_FileList");
  // Row 0 is a playable file, row 1 the mute and row 2 the missing file.
  for (const auto& [row, playable] : {std::pair{0, true}, {1, false}, {2, false}}) {
    Page().SelectFileRow(row);
    EXPECT_EQ(Find<QPushButton>("BT_PlayVoice")->isEnabled(), playable) << row;
    // Calls the handler with the centre of the row, as a mouse press there would; the menu it
    // opens is where the Play action gets its state.
    Page().SG_FileListMouseDown(list->visualRect(list->model()->index(row, 0)).center());
    EXPECT_EQ(Find<QAction>("PMB_FilePlay")->isEnabled(), playable) << row;
    // Closed before the next round, so each row starts without an open menu.
    Find<QMenu>("PM_FileList")->hide();
  }
}

// Catches an Edit that changes only the current row of a selection, flips a mixed selection
// item by item, touches a mute, loses the selection, or takes several undo steps.
TEST_F(CompilerPageTest, EditRetypesEverySelectedFileAsOneStep) {
  AddFiles({{"a.wav", 1600}, {"b.wav", 3200}, {"c.wav", 800}});
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  Page().SelectFileRow(2);
  Find<QPushButton>("BT_EditFL")->click();  // c compressed alone
  // Counted after the set-up, so the later comparisons see just the edits under test.
  const int steps = Page().Edits().Stack().count();
  // Puts type and size of all four rows into one string, so one comparison also covers the rows
  // that must not change.
  const auto types = [this] {
    QStringList texts;
    for (int row = 0; row < 4; ++row)
      texts << Cell("SG_FileList", row, 3) + " " + Cell("SG_FileList", row, 2);
    return texts.join(", ");
  };
  const QString before = types();

  // A mixed selection: a is raw, c is compressed already and row 3 is the mute.
  Page().SelectFileRows({0, 2, 3});
  Find<QPushButton>("BT_EditFL")->click();
  // One raw file in the selection sends them all to the compressed format: a goes from 1600 to
  // 1600 / 2 + 4 = 804, c stays at 404. Switching each by itself would have made c raw again.
  EXPECT_EQ(types(), "4-bit ADPCM 804, 8-bit PCM 3200, 4-bit ADPCM 404, Mute 0");
  EXPECT_EQ(Page().SelectedFileRows(), (std::vector<int>{0, 2, 3}));
  // The mute is passed over as long as files are selected with it.
  EXPECT_TRUE(Find<QWidget>("GB_MuteTime")->isHidden());
  EXPECT_EQ(Page().Edits().Stack().count(), steps + 1);

  // The pop-up of a selected row keeps the selection; its "Edit" makes them all raw.
  auto* list = Find<QTableView>("SG_FileList");
  Page().SG_FileListMouseDown(list->visualRect(list->model()->index(2, 0)).center());
  Find<QMenu>("PM_FileList")->hide();
  EXPECT_EQ(Page().SelectedFileRows(), (std::vector<int>{0, 2, 3}));
  // All selected files are compressed now, so the same command goes the other way.
  Trigger("PMB_FileEdit");
  EXPECT_EQ(types(), "8-bit PCM 1600, 8-bit PCM 3200, 8-bit PCM 800, Mute 0");

  // One undo for the change to raw and one for the change to ADPCM. The state they lead back to
  // has c compressed, so undo must restore each file's own format and not one format for all.
  Page().Edits().Stack().undo();
  Page().Edits().Stack().undo();
  EXPECT_EQ(types(), before);
  // A selection of only the mute edits it in its box.
  Page().SelectFileRows({3});
  Find<QPushButton>("BT_EditFL")->click();
  EXPECT_FALSE(Find<QWidget>("GB_MuteTime")->isHidden());
}

// One hint case: the files to add with their sizes, then the hint expected once the listed rows
// are compressed.
struct HintCase {
  const char* name;
  std::vector<std::pair<std::string, uint32_t>> files;
  std::vector<int> compressed_rows;  // edited to the project's format first
  const char* text;                  // empty: no hint
  bool button;
};
// Found by GoogleTest through the argument's type, so a failing case is reported by its name and
// not as raw bytes.
void PrintTo(const HintCase& row, std::ostream* out) { *out << row.name; }

class CompressHintTest : public CompilerPageTest, public ::testing::WithParamInterface<HintCase> {};

// The device holds 32768 bytes and the empty project takes 1680. Catches a hint that shows
// while the project fits, offers a click that cannot make it fit, or counts compressed items.
TEST_P(CompressHintTest, ShowsWhenCompressingPcmItemsCanHelp) {
  const HintCase& row = GetParam();
  AddFiles(row.files);
  for (const int compressed : row.compressed_rows) {
    // Each listed row is raw when its turn comes, so a single click compresses it.
    Page().SelectFileRow(compressed);
    Find<QPushButton>("BT_EditFL")->click();
  }
  auto* hint = Find<QWidget>("PL_CompressHint");
  EXPECT_EQ(hint->isHidden(), std::string(row.text).empty());
  // Label and button mean nothing while the hint is hidden.
  if (hint->isHidden())
    return;
  EXPECT_EQ(Find<QLabel>("LB_CompressHint")->text().toStdString(), row.text);
  EXPECT_EQ(!Find<QPushButton>("BT_CompressFit")->isHidden(), row.button);
}

// Sizes against 32768 bytes: 1680 + 30000 = 31680 fits. 1680 + 36000 = 37680 is 4912 over, and
// compressing a.wav saves 20000 - 10004 = 9996, so one item is enough. 1680 + 66000 = 67680 less
// 29996 + 2996 = 32992 leaves 34688, still too much, so no button is offered. In the last case the
// compressed file takes 40004 bytes, still too large, but no PCM item is left to name.
const HintCase kHintCases[] = {
    {"FitsAlready", {{"a.wav", 20000}, {"b.wav", 10000}}, {}, "", false},
    {"OverFullAndCompressingFits",
     {{"a.wav", 20000}, {"b.wav", 16000}},
     {},
     "Compressing 1 PCM item to 4-bit ADPCM saves 9,996 bytes: the project fits.",
     true},
    {"OverFullAndCompressingIsNotEnough",
     {{"a.wav", 60000}, {"b.wav", 6000}},
     {},
     "Compressing all 2 PCM items to 4-bit ADPCM would save 32,992 bytes: not enough.",
     false},
    {"OverFullWithoutPcmItems", {{"a.wav", 80000}}, {0}, "", false},
};

// Names each test after its case; GoogleTest needs these names to be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CompressHintTest, ::testing::ValuesIn(kHintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Items no group plays take bytes: the page says how many, "Remove" takes them out (their group
// codes are none) as one undo step, and the line goes once every item is in a group.
TEST_F(CompilerPageTest, ItemsInNoGroupAreCountedAndRemovedInOneStep) {
  AddFiles({{"a.wav", 7000}, {"b.wav", 10556}, {"c.wav", 300}});
  Page().SelectGroup(0);
  // Puts only c.wav into a group, which leaves a and b: 7000 + 10556 = 17,556 bytes.
  Page().SelectFileRow(2);
  Page().SG_FileListDblClick();
  auto* hint = Find<QWidget>("PL_UnplayedHint");
  EXPECT_FALSE(hint->isHidden());
  EXPECT_EQ(Find<QLabel>("LB_UnplayedHint")->text(), "2 items are in no group: 17,556 bytes");
  const VoiceProject before = Page().Project();
  const int steps = Page().Edits().Stack().count();

  Find<QPushButton>("BT_RemoveUnplayed")->click();
  // Asserted because the cell read next relies on the one remaining item.
  ASSERT_EQ(Page().Project().Items().size(), 1u);
  EXPECT_EQ(Cell("SG_FileList", 0, 0), "c.wav");
  EXPECT_TRUE(hint->isHidden());
  EXPECT_EQ(Page().Edits().Stack().count(), steps + 1);
  EXPECT_EQ(Page().Edits().Stack().undoText(), "Remove Items in No Group");
  Page().Edits().Stack().undo();
  // Compares the whole project, so the order of the items and the group's entries must come back
  // too, not just the item count.
  EXPECT_EQ(Page().Project(), before);
  EXPECT_FALSE(hint->isHidden());
}

// Catches a click that compresses more than the hint named, leaves the hint or "Compile" as
// they were, or cannot be taken back in one step.
TEST_F(CompilerPageTest, CompressClickFitsTheProjectAndOneUndoRestoresIt) {
  // 1680 + 40000 = 41680 bytes, 8912 too many. Compressing b saves 9996 and is enough by itself; a
  // would save just 7996. So b alone has to change, and the project ends at 31684 bytes.
  AddFiles({{"a.wav", 16000}, {"b.wav", 20000}, {"c.wav", 4000}});
  const VoiceProject before = Page().Project();
  EXPECT_FALSE(Find<QPushButton>("BT_Compile")->isEnabled());
  const int steps = Page().Edits().Stack().count();

  Find<QPushButton>("BT_CompressFit")->click();
  EXPECT_EQ(Cell("SG_FileList", 0, 3), "8-bit PCM");
  EXPECT_EQ(Cell("SG_FileList", 1, 3), "4-bit ADPCM");
  // 20000 / 2 + 4 bytes.
  EXPECT_EQ(Cell("SG_FileList", 1, 2), "10004");
  EXPECT_EQ(Cell("SG_FileList", 2, 3), "8-bit PCM");
  EXPECT_TRUE(Find<QWidget>("PL_CompressHint")->isHidden());
  EXPECT_TRUE(Find<QPushButton>("BT_Compile")->isEnabled());
  // The click counts as one step under its own name, however many items it compresses.
  EXPECT_EQ(Page().Edits().Stack().count(), steps + 1);
  EXPECT_EQ(Page().Edits().Stack().undoText(), "Compress to Fit");

  Page().Edits().Stack().undo();
  EXPECT_EQ(Page().Project(), before);
  // Hint and Compile button are derived from the project, so undo has to bring back their earlier
  // states as well.
  EXPECT_FALSE(Find<QWidget>("PL_CompressHint")->isHidden());
  EXPECT_FALSE(Find<QPushButton>("BT_Compile")->isEnabled());
}

}  // namespace
}  // namespace workbench
