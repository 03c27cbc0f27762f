// The grids' rows and texts, read straight from the models over a project built in memory.
#include "ui/grid_models.h"

#include <gtest/gtest.h>

#include "testing/voice_items.h"

namespace workbench {
namespace {

std::string Cell(const QAbstractTableModel& model, int row, int column) {
  return model.data(model.index(row, column), Qt::DisplayRole).toString().toStdString();
}

std::vector<std::string> Row(const QAbstractTableModel& model, int row) {
  std::vector<std::string> cells;
  for (int column = 0; column < model.columnCount(); ++column)
    cells.push_back(Cell(model, row, column));
  return cells;
}

using Cells = std::vector<std::string>;

// A raw file, a compressed one, an accepted mute typed with a leading zero, a mute whose box
// was never confirmed; groups 1 (three entries, the mute not busy) and 2 (empty).
class GridModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, "/voices/hello.wav", 8000, 16000));
    project_.AddItem(
        testing::VoiceFileItem(VoiceKind::kCompressed, "/voices/bye.wav", 16000, 8004));
    project_.AddItem(testing::MuteItem("0500"));
    project_.AddItem(testing::MuteItem(""));
    project_.SetGroupCount(2);
    for (size_t item : {0, 2, 1})
      project_.AppendToGroup(0, item);
    project_.ToggleBusy(0, 1);
  }

  VoiceProject project_;
};

// Catches a grid that shows a stored value instead of its text: the mute's time as typed, "--"
// for its rate, the project's format for a compressed item, nothing for a mute not yet set.
TEST_F(GridModelsTest, FileListShowsTheTextsOfEachKind) {
  FileListModel model(project_);
  EXPECT_EQ(Row(model, 0),
            (Cells{"hello.wav", "8000", "16000", "8-bit PCM", "", "/voices/hello.wav", "I0001"}));
  EXPECT_EQ(Row(model, 1),
            (Cells{"bye.wav", "16000", "8004", "4-bit ADPCM", "", "/voices/bye.wav", "I0002"}));
  EXPECT_EQ(Row(model, 2), (Cells{"Mute: 0500 mS", "--", "0", "Mute", "", "*Mute0500", "I0003"}));
  EXPECT_EQ(Row(model, 3), (Cells{"", "--", "0", "Mute", "", "", "I0004"}));
  EXPECT_EQ(Row(model, 4), (Cells{"", "", "", "", "", "", ""}));

  project_.SetCompression(1, [](const std::string&) { return 16000u; });
  model.Refresh();
  EXPECT_EQ(Cell(model, 1, 2), "10014");
  EXPECT_EQ(Cell(model, 1, 3), "5-bit u-Law");
  EXPECT_EQ(Cell(model, 0, 3), "8-bit PCM");
}

// Catches the blank rows counted once per header or lost when items are added.
TEST_F(GridModelsTest, FileListKeepsTwentyTwoBlankRowsBelowTheItems) {
  FileListModel model(project_);
  EXPECT_EQ(model.rowCount(), 4 + 22);
  project_.AddItem(testing::MuteItem("7"));
  model.Refresh();
  EXPECT_EQ(model.rowCount(), 5 + 22);
  EXPECT_EQ(Cell(model, 4 + 22, 0), "");
}

// Catches group codes written without their busy flag or in another order.
TEST_F(GridModelsTest, GroupGridsShowCodesNamesAndBusyFlags) {
  GroupListModel groups(project_);
  EXPECT_EQ(Row(groups, 0), (Cells{"Group: 001", "Level", "UnHoldable", "Non-Retrigger", "",
                                   "I00011I00030I00021"}));
  EXPECT_EQ(Cell(groups, 1, 5), "");

  GroupTableModel table(project_);
  table.ShowGroup(0);
  EXPECT_EQ(Row(table, 0), (Cells{"hello.wav", "8000", "8-bit PCM", "Enable", "", "I00011", ""}));
  EXPECT_EQ(Row(table, 1), (Cells{"Mute: 0500 mS", "--", "Mute", "Disable", "", "I00030", ""}));
  EXPECT_EQ(Row(table, 2), (Cells{"bye.wav", "16000", "4-bit ADPCM", "Enable", "", "I00021", ""}));
  EXPECT_EQ(Row(table, 3), (Cells{"", "", "", "", "", "", ""}));
}

struct TableRowsCase {
  int entries;
  int rows;
};

// Catches the last entry without a blank row below it once the table is full (12 entries).
TEST(GroupTableRows, TwelveAtLeastAndOneBlankRowAfterTheLastEntry) {
  for (const TableRowsCase& c : {TableRowsCase{0, 12}, TableRowsCase{11, 12}, TableRowsCase{12, 13},
                                 TableRowsCase{30, 31}}) {
    VoiceProject project;
    project.SetGroupCount(1);
    project.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, "/voices/a.wav", 8000, 1));
    for (int i = 0; i < c.entries; ++i)
      project.AppendToGroup(0, 0);
    GroupTableModel table(project);
    EXPECT_EQ(table.rowCount(), 12) << "no group shown";
    table.ShowGroup(0);
    EXPECT_EQ(table.rowCount(), c.rows) << c.entries << " entries";
    project.RemoveEntry(0, 0);
    table.Refresh();
    EXPECT_EQ(table.rowCount(), std::max(12, c.entries)) << c.entries << " entries, one removed";
  }
}

}  // namespace
}  // namespace workbench
