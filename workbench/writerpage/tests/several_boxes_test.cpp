// The Writer page with several emulated writer boxes through the kit's real voxwriter: the boxes
// table, runs on the ticked boxes at once with a verdict per row, and the production log.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include <QTableWidget>
#include <QTimer>

#include "hidlink/writer_link.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"
#include "toolrunner/process_tool_runner.h"
#include "voxbox/voxbox_process.h"
#include "writerpage/production_log.h"
#include "writerpage/tests/writer_page_fixture.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::WriterPageHarness;

constexpr size_t kChipBytes = 0x8000;  // an eVOX10 chip

class SeveralBoxesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    folder_ = root_ / "Kit";
    ASSERT_TRUE(workbench::MakeRealProgramFolder(root_, folder_) &&
                fs::exists(fs::path(KIT_BIN_DIR) / "voxwriter"))
        << "the kit's tools and data are not built";
    workbench::RealCompile compile(folder_.string() + "/");
    fs::create_directories(root_ / "waves");
    compile.MakeProject((root_ / "waves").string(), 0, 3000);
    dat_ = (root_ / "owl, big.dat").string();
    const workbench::CompileSelection selection{"eVOX10", 0, "1", "VOUT[PWM] - Level 1"};
    ASSERT_EQ(compile.Run(selection, dat_).result, 0);
    harness_ = std::make_unique<WriterPageHarness>(folder_.string(), runner_);
    log_ = (root_ / "production.csv").string();
    harness_->view->Logic().SetProductionLogPath(log_);
  }
  void TearDown() override { unsetenv("VOXBOX_SOCKET"); }

  // `count` boxes BOX-A, BOX-B, ... with an eVOX10 chip each, all attached, listed on the page.
  void StartBoxes(size_t count, const std::vector<std::string>& options = {},
                  bool list_now = true) {
    std::string sockets;
    for (size_t i = 0; i < count; ++i) {
      std::vector<std::string> arguments = {"--chip", "_Nzz10", "--serial", Serial(i)};
      arguments.insert(arguments.end(), options.begin(), options.end());
      ASSERT_TRUE(boxes_[i].Start(arguments));
      sockets += (i == 0 ? "" : ":") + boxes_[i].SocketPath();
    }
    sockets_ = sockets;
    setenv("VOXBOX_SOCKET", sockets.c_str(), 1);
    if (list_now)
      Refresh();
  }
  // The box lister looks now, and the listing it starts ends.
  void Refresh() {
    harness_->view->RefreshBoxes();
    harness_->Settle();
  }
  std::vector<std::string> Listed() const { return harness_->Logic().Session().AttachedSerials(); }
  // The box is gone; its socket stays named, as a port stays when its box is unplugged.
  void Unplug(size_t i) {
    boxes_[i].Stop();
    setenv("VOXBOX_SOCKET", sockets_.c_str(), 1);
  }
  static std::string Serial(size_t i) { return std::string("BOX-") + static_cast<char>('A' + i); }

  std::string Cell(const std::string& serial, int column) const {
    QTableWidget& table = *harness_->page.TB_Boxes;
    for (int row = 0; row < table.rowCount(); ++row)
      if (table.item(row, WriterPage::kBoxSerial)->text().toStdString() == serial)
        return table.item(row, column)->text().toStdString();
    return "(no row)";
  }
  QColor VerdictColourOf(const std::string& serial) const {
    QTableWidget& table = *harness_->page.TB_Boxes;
    for (int row = 0; row < table.rowCount(); ++row)
      if (table.item(row, WriterPage::kBoxSerial)->text().toStdString() == serial)
        return table.item(row, WriterPage::kBoxVerdict)->foreground().color();
    return {};
  }
  void Tick(const std::string& serial, bool ticked) {
    QTableWidget& table = *harness_->page.TB_Boxes;
    for (int row = 0; row < table.rowCount(); ++row)
      if (table.item(row, WriterPage::kBoxSerial)->text().toStdString() == serial)
        table.item(row, WriterPage::kBoxSerial)
            ->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
  bool Blank(size_t i) const {
    const std::string chip = testing::ReadText(boxes_[i].ChipFile());
    return chip.size() == kChipBytes &&
           std::all_of(chip.begin(), chip.end(), [](char b) { return b == '\xff'; });
  }
  // The production log's lines below its header.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = testing::ReadText(log_);
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    if (!lines.empty() && lines.front() == prodlog::kProductionLogHeader)
      lines.erase(lines.begin());
    return lines;
  }
  std::string LogLineOf(const std::string& serial) const {
    std::string found;
    for (const std::string& line : LogLines())
      if (line.find("," + serial + ",") != std::string::npos)
        found = line;
    return found;
  }

  // The fields of a log line, by column.
  static std::vector<std::string> Fields(const std::string& line) {
    const auto rows = prodlog::CsvRows(line);
    return rows.empty() ? std::vector<std::string>{} : rows.front();
  }

  workbench::testing::ScratchFolder scratch_;
  fs::path root_;
  fs::path folder_;
  std::string dat_;
  std::string log_;
  std::string sockets_;
  std::array<voxbox::testing::VoxboxProcess, 4> boxes_;
  ProcessToolRunner runner_;
  std::unique_ptr<WriterPageHarness> harness_;
};

// The table follows the boxes as they come and go, and one box leaves the page as it was.
TEST_F(SeveralBoxesPageTest, TableListsTheAttachedBoxesAndHidesWithOneLeft) {
  StartBoxes(4);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"BOX-A", "BOX-B", "BOX-C", "BOX-D"}));
  EXPECT_TRUE(harness_->page.TB_Boxes->isVisibleTo(&harness_->page));
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxFirmware), "01.10");
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxChip), "eVOX10") << "an eVOX10 chip is seated";

  Unplug(3);
  Refresh();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"BOX-A", "BOX-B", "BOX-C"}));
  Unplug(2);
  Unplug(1);
  Refresh();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"BOX-A"}));
  EXPECT_FALSE(harness_->page.TB_Boxes->isVisibleTo(&harness_->page));

  // One box: the run goes without --box, and the log still names the box.
  harness_->Load(dat_);
  harness_->Click(harness_->page.B_BlankCheck);
  EXPECT_EQ(harness_->Status(), "Blank CheckFinish!");
  EXPECT_EQ(harness_->Verdict(), "Blank CheckPassed!");
  EXPECT_NE(LogLineOf("BOX-A").find(",BOX-A,01.10,eVOX10,"), std::string::npos)
      << LogLineOf("BOX-A");
  EXPECT_NE(LogLineOf("BOX-A").find(",Blank Check,passed,,"), std::string::npos)
      << LogLineOf("BOX-A");
}

// A chip used before (all its bits written) in one box: only that row fails, the others are
// programmed, and a box that is not ticked is never touched.
TEST_F(SeveralBoxesPageTest, ParallelProgramFailsOnlyTheRowWhoseChipIsWritten) {
  ASSERT_TRUE(fs::create_directories(boxes_[2].Folder()) || fs::exists(boxes_[2].Folder()));
  testing::WriteText(boxes_[2].ChipFile(), std::string(kChipBytes, '\0'));
  StartBoxes(4);
  harness_->Load(dat_);
  const std::string checksum = harness_->page.LE_CheckSum->text().toStdString();
  ASSERT_EQ(checksum.size(), 4u) << harness_->Status();
  Tick("BOX-D", false);

  harness_->Click(harness_->page.B_Program);
  for (const char* serial : {"BOX-A", "BOX-B"}) {
    EXPECT_EQ(Cell(serial, WriterPage::kBoxState), "ProgramPassed!") << serial;
    EXPECT_EQ(Cell(serial, WriterPage::kBoxVerdict), "PASS") << serial;
    EXPECT_EQ(VerdictColourOf(serial), QColor(Qt::blue)) << serial;
  }
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxState), "ProgramFailed!");
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxVerdict), "FAIL");
  EXPECT_NE(Cell("BOX-C", WriterPage::kBoxReason).find("The chip is not blank"), std::string::npos)
      << Cell("BOX-C", WriterPage::kBoxReason);
  EXPECT_EQ(VerdictColourOf("BOX-C"), QColor(Qt::red));
  EXPECT_EQ(Cell("BOX-D", WriterPage::kBoxVerdict), "") << "an unticked box ran";
  EXPECT_TRUE(Blank(3)) << "the unticked box's chip was written";
  EXPECT_FALSE(Blank(0));
  EXPECT_FALSE(Blank(1));
  EXPECT_EQ(harness_->Verdict(), "ProgramFailed!");
  EXPECT_EQ(harness_->VerdictColour(), QColor(Qt::red));
  EXPECT_EQ(harness_->Status(),
            "ProgramFinish!\n\nBOX-A: ProgramPassed!\nBOX-B: ProgramPassed!\n"
            "BOX-C: ProgramFailed!");
  EXPECT_TRUE(harness_->ControlsEnabled());
  // One sound per box, the failed one's the hand.
  EXPECT_EQ(std::count(harness_->sound.played.begin(), harness_->sound.played.end(),
                       SystemSoundAlias::kSystemHand),
            1);
  EXPECT_EQ(harness_->sound.played.size(), 3u);

  // The log: one line per box that ran, with file, checksum and chip; counts follow.
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(lines.size(), 3u);
  const std::vector<std::string> a = Fields(LogLineOf("BOX-A"));
  ASSERT_EQ(a.size(), 15u) << LogLineOf("BOX-A");
  EXPECT_EQ(a[0].size(), 24u) << "a start to the millisecond: " << a[0];
  EXPECT_EQ(a[2], prodlog::KitVersion());
  EXPECT_EQ(a[3], prodlog::HostName());
  EXPECT_EQ(a[4], prodlog::OperatorName());
  EXPECT_FALSE(a[4].empty());
  EXPECT_EQ(std::vector<std::string>(a.begin() + 5, a.begin() + 8),
            (std::vector<std::string>{"BOX-A", "01.10", "eVOX10"}));
  EXPECT_EQ(a[8].size(), 2u) << "the detection byte: " << a[8];
  EXPECT_EQ(std::vector<std::string>(a.begin() + 9, a.end()),
            (std::vector<std::string>{"eVOX10", checksum, "Program", "passed", "", dat_}));
  EXPECT_NE(LogLineOf("BOX-C").find(",Program,failed,The chip is not blank"), std::string::npos)
      << LogLineOf("BOX-C");
  EXPECT_EQ(LogLineOf("BOX-D"), "");
  EXPECT_EQ(harness_->view->Logic().ChipsPassed(), 2);
  EXPECT_EQ(harness_->view->Logic().ChipsFailed(), 1);
  EXPECT_NE(
      harness_->page.L_Counts->text().toStdString().find("Passed: 2    Completed: 0    Failed: 1"),
      std::string::npos);
  EXPECT_EQ(harness_->view->Logic().Counts().today.passed, 2);
  EXPECT_EQ(harness_->view->Logic().Counts().today.failed, 1);

  // The same chips again: verified, not written, and not counted as new passes.
  Tick("BOX-C", false);
  harness_->Click(harness_->page.B_Program);
  EXPECT_EQ(harness_->Verdict(), "ProgramPassed!");
  EXPECT_NE(LogLineOf("BOX-A").find(",Program,already programmed,"), std::string::npos)
      << LogLineOf("BOX-A");
  EXPECT_NE(Cell("BOX-A", WriterPage::kBoxReason).find("Already programmed"), std::string::npos);
  EXPECT_EQ(harness_->view->Logic().ChipsPassed(), 2);
  EXPECT_EQ(harness_->view->Logic().Counts().today.passed, 2);
  EXPECT_EQ(LogLines().size(), 5u);

  // Every ticked box verified: the page passes only when all of them pass.
  harness_->Click(harness_->page.B_Verify);
  EXPECT_EQ(harness_->Verdict(), "VerifyPassed!");
  EXPECT_EQ(harness_->VerdictColour(), QColor(Qt::blue));
  EXPECT_EQ(LogLines().size(), 7u);

  // A new load starts the counts again.
  harness_->Load(dat_);
  EXPECT_EQ(harness_->view->Logic().ChipsPassed(), 0);
  EXPECT_EQ(harness_->view->Logic().ChipsFailed(), 0);
}

// A box taken away while its chip is written fails its row alone, with the reason in its row
// and in the log; the others finish. The row stays, with its verdict, until the box is seen gone.
TEST_F(SeveralBoxesPageTest, BoxStoppedMidTransferFailsItsRowAloneUntilItIsSeenGone) {
  StartBoxes(3, {"--report-us", "1000"});
  harness_->Load(dat_);
  QTimer::singleShot(600, [this] { Unplug(1); });
  harness_->Click(harness_->page.B_Program);
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "PASS");
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxVerdict), "PASS");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxVerdict), "FAIL");
  EXPECT_EQ(VerdictColourOf("BOX-B"), QColor(Qt::red));
  const std::string reason = Cell("BOX-B", WriterPage::kBoxReason);
  EXPECT_NE(reason.find("The writer box vanished"), std::string::npos) << reason;
  EXPECT_EQ(harness_->Verdict(), "ProgramFailed!");
  EXPECT_EQ(harness_->page.L_Reason->text().toStdString(),
            "1 of 3 boxes failed; each row says why.");
  EXPECT_TRUE(harness_->ControlsEnabled());
  EXPECT_EQ(LogLines().size(), 3u);
  EXPECT_NE(LogLineOf("BOX-B").find(",Program,failed,\"The writer box vanished"), std::string::npos)
      << LogLineOf("BOX-B");

  // The box is gone: its row (and the verdict of a chip no longer there) goes with it.
  Refresh();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"BOX-A", "BOX-C"}));
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxVerdict), "(no row)");
  EXPECT_TRUE(harness_->page.TB_Boxes->isVisibleTo(&harness_->page));
  harness_->Click(harness_->page.B_Verify);
  EXPECT_EQ(harness_->Verdict(), "VerifyPassed!");
}

// A box that another program holds shows as busy in the table, and a run on it fails its row
// with the holder named, without touching its chip.
TEST_F(SeveralBoxesPageTest, BoxHeldByAnotherProgramShowsAsBusy) {
  StartBoxes(2, {}, false);
  hidlink::WriterLink held;
  held.SelectBox("BOX-B");
  ASSERT_TRUE(held.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                  hidlink::kWantedInputBuffers, 0, false));
  Refresh();
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxState), "Busy");
  EXPECT_NE(Cell("BOX-B", WriterPage::kBoxChip).find("busy, in use by process"), std::string::npos)
      << Cell("BOX-B", WriterPage::kBoxChip);
  harness_->Load(dat_);
  harness_->Click(harness_->page.B_Program);
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "PASS");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxVerdict), "NO BOX");
  EXPECT_NE(Cell("BOX-B", WriterPage::kBoxReason)
                .find("is in use by process " + std::to_string(getpid())),
            std::string::npos)
      << Cell("BOX-B", WriterPage::kBoxReason);
  EXPECT_TRUE(Blank(1));
}

// The listing asks every box for its firmware and chip while the page stays responsive; a run
// clicked meanwhile waits for it instead of fighting it for the boxes.
TEST_F(SeveralBoxesPageTest, RunClickedDuringTheListingWaitsForIt) {
  StartBoxes(2, {"--report-us", "1000"}, false);
  harness_->Load(dat_);
  harness_->view->RefreshBoxes();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"BOX-A", "BOX-B"}));
  harness_->Click(harness_->page.B_BlankCheck);
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxState), "Blank CheckPassed!");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxState), "Blank CheckPassed!");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxFirmware), "01.10");
}

// Nothing ticked: no tool runs, no chip is touched.
TEST_F(SeveralBoxesPageTest, NothingTickedRunsNothing) {
  StartBoxes(2);
  harness_->Load(dat_);
  Tick("BOX-A", false);
  Tick("BOX-B", false);
  harness_->Click(harness_->page.B_Program);
  EXPECT_EQ(harness_->Status(), "No writer box is ticked.");
  EXPECT_TRUE(Blank(0));
  EXPECT_TRUE(Blank(1));
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(harness_->ControlsEnabled());
}

}  // namespace
}  // namespace workbench
