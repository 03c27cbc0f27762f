// "Fit to chip...": Apply as one undo step (the device switch included) that Undo takes back
// exactly, the lock boxes, the smallest-chip choice and a floor that is no number, the voice
// that limits the smallest Q, nothing that fits, a damaged voice, and Cancel while the voices
// are measured.
#include "ui/fit_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

#include "fit_test_files.h"
#include "testing/ui_test_support.h"
#include "ui/project_edits.h"

namespace workbench {
namespace {

// Three 8-bit voices of 16000 Hz in groups 1 to 3, 43,200 bytes raw: too large for VX10
// (32 KB) as they are, small for VX85 (256 KB, fewer groups).
class FitDialogTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    std::vector<std::string> paths;
    const double seconds[] = {1.0, 0.8, 0.9};
    for (int i = 0; i < 3; ++i) {
      paths.push_back(folder.File("voice" + std::to_string(i) + ".wav"));
      ASSERT_TRUE(fit_testing::WriteEightBitVoice(paths.back(), 16000, seconds[i], 250.0 + 150 * i,
                                                  2500.0 + 1500 * i));
    }
    Page().AddFiles(paths);
    ASSERT_EQ(Page().Project().Items().size(), 3u);
    Page().Edits().Record("Group", [&] {
      window->State().Change(ProjectChange::kAll, [](ProjectSnapshot& values) {
        for (std::size_t i = 0; i < 3; ++i)
          values.project.AppendToGroup(i, i);
      });
    });
    before_ = window->State().Values();
  }

  std::unique_ptr<FitDialog> OpenDialog() {
    auto dialog = std::make_unique<FitDialog>(window->Settings(), window->State(), Page().Edits(),
                                              folder.File("cache"), window.get());
    dialog->show();
    return dialog;
  }

  static bool WaitMeasured(const FitDialog& dialog) {
    return QTest::qWaitFor([&] { return !dialog.Measuring(); }, 120000);
  }

  template <typename T>
  static T* In(const FitDialog& dialog, const char* name) {
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  ProjectSnapshot before_;
};

TEST_F(FitDialogTest, ApplyOnAnotherChipIsOneUndoStep) {
  QUndoStack& stack = Page().Edits().Stack();
  const int steps = stack.count();
  std::unique_ptr<FitDialog> dialog = OpenDialog();
  ASSERT_TRUE(WaitMeasured(*dialog));
  ASSERT_TRUE(dialog->Proposal() && dialog->Proposal()->solution);
  EXPECT_EQ(dialog->Proposal()->target.device, "VX10");
  EXPECT_EQ(In<QTableWidget>(*dialog, "SG_Fit")->rowCount(), 3);
  EXPECT_TRUE(In<QPushButton>(*dialog, "BT_FitApply")->isEnabled());

  std::string reason;
  const std::optional<FitProposal> small = dialog->Plan().Propose("VX10", reason);
  const std::optional<FitProposal> large = dialog->Plan().Propose("VX85", reason);
  ASSERT_TRUE(small && large && small->solution && large->solution) << reason;
  ASSERT_GT(large->solution->min_q, small->solution->min_q + 0.1);
  const double between = (small->solution->min_q + large->solution->min_q) / 2;
  In<QLineEdit>(*dialog, "LE_FitMinQ")->setText(QString::number(between, 'f', 3));
  In<QPushButton>(*dialog, "BT_FitFind")->click();
  auto* change = In<QPushButton>(*dialog, "BT_FitSwitch");
  EXPECT_TRUE(In<QLabel>(*dialog, "LB_FitFound")->text().startsWith("VX85 is the smallest chip"));
  ASSERT_FALSE(change->isHidden());
  EXPECT_EQ(change->text(), "Switch to VX85");
  change->click();
  ASSERT_EQ(dialog->Proposal()->target.device, "VX85");
  EXPECT_EQ(change->text(), "Keep VX10");
  const ProjectSnapshot proposed = dialog->Plan().Applied(*dialog->Proposal());

  In<QPushButton>(*dialog, "BT_FitApply")->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(window->State().Values(), proposed);
  EXPECT_EQ(window->State().Device(), "VX85");
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 4);
  EXPECT_EQ(stack.count(), steps + 1);

  stack.undo();
  EXPECT_EQ(window->State().Values(), before_);
  EXPECT_EQ(Grid("SG_GrpList")->rowCount(), 8);
  EXPECT_EQ(Cell("SG_FileList", 0, 2), "16000");
  stack.redo();
  EXPECT_EQ(window->State().Values(), proposed);
}

// A voice locked in the table keeps its setting in the proposal and in the applied project; a
// floor that is no number is refused in words and finds no chip.
TEST_F(FitDialogTest, LockBoxKeepsAVoiceAndABadFloorIsRefused) {
  std::unique_ptr<FitDialog> dialog = OpenDialog();
  ASSERT_TRUE(WaitMeasured(*dialog));
  auto* table = In<QTableWidget>(*dialog, "SG_Fit");
  ASSERT_EQ(table->rowCount(), 3);
  table->item(1, 0)->setCheckState(Qt::Checked);
  ASSERT_TRUE(dialog->Proposal() && dialog->Proposal()->solution);
  const FitRow& row = dialog->Proposal()->rows[1];
  EXPECT_TRUE(row.locked);
  EXPECT_EQ(row.proposed.rate_hz, row.now.rate_hz);
  EXPECT_EQ(row.proposed.kind, row.now.kind);

  auto* floor = In<QLineEdit>(*dialog, "LE_FitMinQ");
  auto* error = In<QLabel>(*dialog, "LB_FitError");
  for (const char* bad : {"", "abc", "1e9"}) {
    SCOPED_TRACE(bad);
    floor->setText(bad);
    In<QPushButton>(*dialog, "BT_FitFind")->click();
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_TRUE(In<QLabel>(*dialog, "LB_FitFound")->text().isEmpty());
    EXPECT_TRUE(In<QPushButton>(*dialog, "BT_FitSwitch")->isHidden());
  }

  In<QPushButton>(*dialog, "BT_FitApply")->click();
  EXPECT_EQ(window->State().Device(), "VX10");
  EXPECT_EQ(window->State().Project().Item(1), before_.project.Item(1));
  EXPECT_NE(window->State().Project(), before_.project);
}

// The proposal names the voice whose Q is the smallest; with every voice locked nothing fits
// VX10, and the proposed columns say so instead of repeating the present values.
TEST_F(FitDialogTest, LimitingVoiceIsNamedAndNothingFitsIsSaid) {
  std::unique_ptr<FitDialog> dialog = OpenDialog();
  ASSERT_TRUE(WaitMeasured(*dialog));
  ASSERT_TRUE(dialog->Proposal() && dialog->Proposal()->solution);
  const FitProposal& proposal = *dialog->Proposal();
  ASSERT_TRUE(proposal.limiting_row);
  const FitRow& limiting = proposal.rows.at(*proposal.limiting_row);
  EXPECT_DOUBLE_EQ(limiting.proposed.q, proposal.solution->min_q);
  const QString proposed = In<QLabel>(*dialog, "LB_FitBytesNew")->text();
  EXPECT_TRUE(proposed.contains(QString("smallest Q %1 (%2 ")
                                    .arg(QString::fromStdString(QualityText(limiting.proposed.q)),
                                         QString::fromStdString(ItemIdText(limiting.id)))))
      << proposed.toStdString();
  auto* table = In<QTableWidget>(*dialog, "SG_Fit");
  EXPECT_EQ(table->horizontalHeaderItem(9)->text(), "Proposed\nQ");
  EXPECT_TRUE(table->horizontalHeaderItem(9)->toolTip().contains("5 (excellent)"));

  for (int row = 0; row < 3; ++row)
    table->item(row, 0)->setCheckState(Qt::Checked);
  ASSERT_TRUE(dialog->Proposal());
  EXPECT_FALSE(dialog->Proposal()->solution);
  EXPECT_EQ(table->item(0, 6)->text(), "nothing fits");
  for (int row = 0; row < 3; ++row) {
    for (int column = 7; column < 10; ++column)
      EXPECT_TRUE(table->item(row, column)->text().isEmpty()) << row << " " << column;
    EXPECT_FALSE(table->item(row, 5)->text().isEmpty()) << "the present Q stays";
  }
  EXPECT_FALSE(In<QPushButton>(*dialog, "BT_FitApply")->isEnabled());
}

// A voice whose file is damaged after it was added is named, keeps its setting, and does not
// keep the others from being fitted.
TEST_F(FitDialogTest, DamagedVoiceIsNamedAndTheOthersAreFitted) {
  testing::WriteText(Page().Project().Item(1).path, "RIFF damaged");
  std::unique_ptr<FitDialog> dialog = OpenDialog();
  ASSERT_TRUE(WaitMeasured(*dialog));
  ASSERT_TRUE(dialog->Proposal() && dialog->Proposal()->solution);
  auto* table = In<QTableWidget>(*dialog, "SG_Fit");
  EXPECT_TRUE(table->item(1, 1)->text().endsWith("(not measured)"));
  EXPECT_TRUE(table->item(1, 1)->toolTip().contains("left as it is"));
  EXPECT_EQ(table->item(1, 5)->text(), "?");
  const FitRow& damaged = dialog->Proposal()->rows[1];
  EXPECT_EQ(damaged.proposed.rate_hz, damaged.now.rate_hz);
  EXPECT_EQ(damaged.proposed.kind, damaged.now.kind);
  EXPECT_NE(dialog->Proposal()->limiting_row, std::optional<std::size_t>(1));
  In<QPushButton>(*dialog, "BT_FitApply")->click();
  EXPECT_EQ(window->State().Project().Item(1), before_.project.Item(1));
}

// Cancel while measuring closes the dialog at once and changes nothing.
TEST_F(FitDialogTest, CancelWhileMeasuringChangesNothing) {
  const int steps = Page().Edits().Stack().count();
  std::unique_ptr<FitDialog> dialog = OpenDialog();
  ASSERT_TRUE(dialog->Measuring());
  In<QPushButton>(*dialog, "BT_FitClose")->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  dialog.reset();  // joins the worker
  EXPECT_EQ(window->State().Values(), before_);
  EXPECT_EQ(Page().Edits().Stack().count(), steps);
}

}  // namespace
}  // namespace workbench
