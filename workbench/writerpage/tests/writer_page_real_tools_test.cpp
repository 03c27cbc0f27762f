// The Writer page against the box emulator through the kit's real voxchk and voxwriter: a DAT
// file compiled by the real tools is loaded, blank-checked, programmed and verified, and the
// failures a user meets (a chip of another kind, no writer box) show their texts.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QTest>

#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"
#include "toolrunner/process_tool_runner.h"
#include "voxbox/voxbox_process.h"
#include "writerpage/tests/writer_page_fixture.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::WriterPageHarness;

class WriterPageRealToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    folder_ = root_ / "Kit Ordner";
    ASSERT_TRUE(workbench::MakeRealProgramFolder(root_, folder_) &&
                fs::exists(fs::path(KIT_BIN_DIR) / "voxwriter"))
        << "the kit's tools and data are not built";
    // One eVOX10 image, compiled by the real tools.
    workbench::RealCompile compile(folder_.string() + "/");
    fs::create_directories(root_ / "waves");
    compile.MakeProject((root_ / "waves").string(), 0, 3000);
    dat_ = (root_ / "voice \"1\".dat").string();
    const workbench::CompileSelection selection{"eVOX10", 0, "1", "VOUT[PWM] - Level 1"};
    ASSERT_EQ(compile.Run(selection, dat_).result, 0);
    harness_ = std::make_unique<WriterPageHarness>(folder_.string(), runner_);
  }
  void TearDown() override { box_.Stop(); }

  void StartBox(const std::string& chip) {
    ASSERT_TRUE(box_.Start({"--chip", chip, "--chip-file", (root_ / "chip.bin").string()}));
  }
  void Click(QPushButton* button) { harness_->Click(button); }
  void ExpectOutcome(const std::string& status, const std::string& verdict) {
    EXPECT_EQ(harness_->Status(), status);
    EXPECT_EQ(harness_->Verdict(), verdict);
  }

  workbench::testing::ScratchFolder scratch_;

  fs::path root_;
  fs::path folder_;
  std::string dat_;
  voxbox::testing::VoxboxProcess box_;
  ProcessToolRunner runner_;
  std::unique_ptr<WriterPageHarness> harness_;
};

// The whole path of a chip: blank, programmed, verified, and no longer blank afterwards.
TEST_F(WriterPageRealToolsTest, LoadBlankCheckProgramVerifyOnTheEmulatedChip) {
  StartBox("_Nzz10");
  harness_->Load(dat_);
  const std::string checksum = harness_->page.LE_CheckSum->text().toStdString();
  ASSERT_EQ(checksum.size(), 4u) << harness_->Status();
  EXPECT_EQ(harness_->page.CB_Wrt_Device->currentText(), "eVOX10");
  EXPECT_EQ(harness_->Status(),
            "Load file finished!\n\nThis loaded DAT file is for: eVOX10\n\n"
            "DAT file Check Sum: " +
                checksum);

  Click(harness_->page.B_BlankCheck);
  ExpectOutcome("Blank CheckFinish!", "Blank CheckPassed!");
  Click(harness_->page.B_Program);
  ExpectOutcome("ProgramFinish!", "ProgramPassed!");
  EXPECT_EQ(harness_->VerdictColour(), QColor(Qt::blue));
  Click(harness_->page.B_Verify);
  ExpectOutcome("VerifyFinish!", "VerifyPassed!");
  Click(harness_->page.B_BlankCheck);
  ExpectOutcome("Blank CheckFinish!", "Blank CheckFailed!");
  EXPECT_EQ(harness_->VerdictColour(), QColor(Qt::red));
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// A device chosen by hand after the load that differs from the file's: the chip is not touched.
TEST_F(WriterPageRealToolsTest, MismatchingDeviceLeavesTheChipBlank) {
  StartBox("_Nzz10");
  harness_->Load(dat_);
  harness_->page.CB_Wrt_Device->setCurrentIndex(harness_->page.CB_Wrt_Device->findText("eVOX21"));
  Click(harness_->page.B_Program);
  ASSERT_EQ(harness_->prompts.shown.size(), 1u);
  EXPECT_EQ(harness_->prompts.shown[0].text, "Unmatch Device!!!");
  EXPECT_NE(harness_->Status().find("Loaded DAT file:eVOX10\nSelected Device:eVOX21"),
            std::string::npos)
      << harness_->Status();
  harness_->page.CB_Wrt_Device->setCurrentIndex(0);
  Click(harness_->page.B_BlankCheck);
  ExpectOutcome("Blank CheckFinish!", "Blank CheckPassed!");
}

// Catches a bar that keeps stepping on the timer once the tool counts, jumps back, or never
// shows the end of the transfer (the write and its read-back, twice the image's range).
TEST_F(WriterPageRealToolsTest, ProgramBarFollowsTheToolsCountsToTheEnd) {
  StartBox("_Nzz10");
  harness_->Load(dat_);
  QProgressBar& bar = *harness_->page.ProgBar;
  std::vector<std::pair<int, std::string>> shown;
  QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) {
    if (bar.isTextVisible())
      shown.emplace_back(value, bar.format().toStdString());
  });
  Click(harness_->page.B_Program);
  ExpectOutcome("ProgramFinish!", "ProgramPassed!");
  ASSERT_FALSE(shown.empty());
  for (size_t i = 1; i < shown.size(); ++i)
    EXPECT_GE(shown[i].first, shown[i - 1].first) << shown[i].second;
  const std::string last = shown.back().second;
  EXPECT_EQ(shown.back().first, bar.maximum()) << last;
  const size_t of = last.find(" of ");
  ASSERT_NE(of, std::string::npos) << last;
  EXPECT_EQ(last.substr(of + 4), last.substr(0, of) + " bytes, 100%");
  EXPECT_FALSE(bar.isTextVisible());  // the filled bar after the run carries no count
}

// The bench at speed with one box: a failure says why under the status, a chip programmed again
// is verified and not counted, and after a run Space starts the same operation again.
TEST_F(WriterPageRealToolsTest, ReasonsUnderTheStatusAndSpaceRunsTheOperationAgain) {
  StartBox("_Nzz10");
  const std::string log = (root_ / "production.csv").string();
  harness_->view->Logic().SetProductionLogPath(log);
  harness_->page.show();
  harness_->page.activateWindow();
  harness_->Load(dat_);
  Click(harness_->page.B_Program);
  ExpectOutcome("ProgramFinish!", "ProgramPassed!");
  EXPECT_EQ(harness_->page.L_Reason->text().toStdString(), "");
  EXPECT_EQ(harness_->view->Logic().ChipsPassed(), 1);
  ASSERT_EQ(QApplication::focusWidget(), harness_->page.B_Program);

  // Space on the focused button: the same operation again, on a chip that holds the image.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  harness_->Settle();
  ExpectOutcome("ProgramFinish!", "ProgramPassed!");
  EXPECT_NE(harness_->page.L_Reason->text().toStdString().find("Already programmed"),
            std::string::npos);
  EXPECT_EQ(harness_->view->Logic().ChipsPassed(), 1) << "a re-program counted as a pass";
  EXPECT_EQ(harness_->view->Logic().Counts().today.passed, 1);

  Click(harness_->page.B_BlankCheck);
  ExpectOutcome("Blank CheckFinish!", "Blank CheckFailed!");
  const std::string reason = harness_->page.L_Reason->text().toStdString();
  EXPECT_NE(reason.find("The chip is not blank: "), std::string::npos) << reason;
  EXPECT_NE(reason.find(" bytes are not FF, the first at address 0000"), std::string::npos)
      << reason;
  const std::string text = testing::ReadText(log);
  EXPECT_NE(text.find(",01.10,eVOX10,"), std::string::npos) << text;
  EXPECT_NE(text.find(",Program,already programmed,,"), std::string::npos) << text;
  EXPECT_NE(text.find(",Blank Check,failed,\"The chip is not blank: "), std::string::npos) << text;
}

// The page always names the chip; a chip whose answer names no chip the kit knows is still not
// written from it.
TEST_F(WriterPageRealToolsTest, ChipThatCannotIdentifyItselfIsNotProgrammed) {
  const std::string chip_file = (root_ / "chip.bin").string();
  ASSERT_TRUE(
      box_.Start({"--chip", "_Nzz10", "--chip-file", chip_file, "--fault-detection-byte", "0x62"}));
  harness_->Load(dat_);
  const std::string before = testing::ReadText(chip_file);
  Click(harness_->page.B_Program);
  EXPECT_EQ(harness_->Status(), "IC detection failed!");
  const std::string reason = harness_->page.L_Reason->text().toStdString();
  EXPECT_NE(reason.find("answers with detection byte 62, which is no chip this tool knows"),
            std::string::npos)
      << reason;
  EXPECT_EQ(testing::ReadText(chip_file), before) << "the chip was written";
}

TEST_F(WriterPageRealToolsTest, NoWriterBoxIsReportedAsSuch) {
  harness_->Load(dat_);
  setenv("VOXBOX_SOCKET", (root_ / "no box.sock").c_str(), 1);
  Click(harness_->page.B_Verify);
  unsetenv("VOXBOX_SOCKET");
  ExpectOutcome("USB writer not found!", "");
  EXPECT_NE(harness_->page.L_Reason->text().toStdString().find("No writer box could be opened"),
            std::string::npos)
      << harness_->page.L_Reason->text().toStdString();
}

}  // namespace
}  // namespace workbench
