// The Writer page with stand-in tools: what Load File selects and shows, what Program and
// Verify refuse, the command lines given to voxwriter, and the outcome of each writer result.
#include <chrono>
#include <filesystem>
#include <fstream>

#include "writerpage/tests/writer_page_fixture.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::WriterPageHarness;

constexpr const char* kChecksumReport = "Check Sum: [1A2B] Verify OK.\n";

class WriterPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteProgramFolder(folder_.Path());
    for (const char* tool : {"voxchk", "voxwriter"})
      fs::create_symlink(FAKE_TOOL, folder_.File("bin/" + std::string(tool)));
    testing::WriteText(folder_.File("temp/fake.report"), kChecksumReport);
    harness_ = std::make_unique<WriterPageHarness>(folder_.Path());
  }

  // A DAT file whose header text begins with `family`.
  std::string Dat(const std::string& name, const std::string& family) const {
    std::string bytes(32, '\xff');
    bytes += family + " voice image";
    bytes += std::string(64, '\0');
    testing::WriteText(folder_.File(name), bytes);
    return folder_.File(name);
  }
  void SetExit(const std::string& tool, int code) const {
    testing::WriteText(folder_.File("temp/" + tool + ".exit"), std::to_string(code));
  }
  // The arguments a stand-in tool was started with, program path left out; empty when it did
  // not run.
  std::vector<std::string> Arguments(const std::string& tool) const {
    const std::string text = testing::ReadText(folder_.File("temp/" + tool + ".args"));
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\0', start);
      arguments.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (!arguments.empty())
      arguments.erase(arguments.begin());
    return arguments;
  }

  testing::ScratchFolder folder_;
  std::unique_ptr<WriterPageHarness> harness_;
};

// Catches a load that misses the device selection, the ROM size given to voxchk or the texts.
TEST_F(WriterPageTest, LoadSelectsTheFilesDeviceAndShowsItsChecksum) {
  const std::string dat = Dat("voice.dat", "_Nzz85");
  harness_->Load(dat);
  EXPECT_EQ(harness_->page.CB_Wrt_Device->currentText(), "VX85");
  EXPECT_EQ(harness_->page.L_FileName->text().toStdString(), dat);
  EXPECT_EQ(harness_->page.LE_CheckSum->text(), "1A2B");
  EXPECT_EQ(harness_->Status(),
            "Load file finished!\n\nThis loaded DAT file is for: VX85\n\nDAT file Check Sum: 1A2B");
  EXPECT_EQ(Arguments("voxchk"),
            (std::vector<std::string>{dat, "040000", folder_.File("temp/temp.csm")}));
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// A DAT file just compiled, loaded from the status bar: the same load without the dialog.
// Catches a load that asks for a file anyway or skips the check.
TEST_F(WriterPageTest, CompiledFileLoadsWithoutTheDialog) {
  harness_->Load(Dat("older.dat", "_Nzz10"));
  const std::string dat = Dat("voice.dat", "_Nzz85");
  harness_->view->Logic().LoadDatFile(dat);
  EXPECT_TRUE(harness_->prompts.files_to_open.empty());
  EXPECT_EQ(harness_->page.CB_Wrt_Device->currentText(), "VX85");
  EXPECT_EQ(harness_->page.L_FileName->text().toStdString(), dat);
  EXPECT_EQ(harness_->page.LE_CheckSum->text(), "1A2B");
  EXPECT_EQ(Arguments("voxchk"),
            (std::vector<std::string>{dat, "040000", folder_.File("temp/temp.csm")}));
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// A family the catalogue has no device for, or no family at all: nothing loaded, and the
// device chosen before stays selected.
TEST_F(WriterPageTest, UnknownFamilyLoadsNothingAndKeepsTheSelection) {
  harness_->page.CB_Wrt_Device->setCurrentIndex(1);
  for (const std::string& family : {std::string("_Nzz42"), std::string("no family")}) {
    harness_->Load(Dat("other.dat", family));
    EXPECT_EQ(harness_->Status(), "This file is not a correct DAT file!") << family;
    EXPECT_EQ(harness_->page.CB_Wrt_Device->currentIndex(), 1) << family;
    EXPECT_TRUE(harness_->page.L_FileName->text().isEmpty()) << family;
    EXPECT_TRUE(Arguments("voxchk").empty()) << "the checker ran for " << family;
  }
}

TEST_F(WriterPageTest, CancelledDialogSaysSoAndClearsTheLoadedFile) {
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  harness_->page.B_LoadFile->click();  // no file scripted: the dialog is cancelled
  EXPECT_EQ(harness_->Status(), "Load File Cancelled!");
  EXPECT_TRUE(harness_->page.L_FileName->text().isEmpty());
  EXPECT_TRUE(harness_->page.LE_CheckSum->text().isEmpty());
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// A recognised file whose check fails stays loaded with an empty checksum.
TEST_F(WriterPageTest, FailedCheckKeepsTheFileLoaded) {
  SetExit("voxchk", -2);
  const std::string dat = Dat("voice.dat", "_Nzz10");
  harness_->Load(dat);
  EXPECT_EQ(harness_->Status(), "Check Sum Failed!");
  EXPECT_EQ(harness_->page.L_FileName->text().toStdString(), dat);
  EXPECT_TRUE(harness_->page.LE_CheckSum->text().isEmpty());
}

// Catches Program or Verify starting the writer tool without a loaded file.
TEST_F(WriterPageTest, ProgramWithoutFileAsksForOneAndRunsNoTool) {
  harness_->page.B_Program->click();
  ASSERT_EQ(harness_->prompts.shown.size(), 1u);
  EXPECT_EQ(harness_->prompts.shown[0].text, "DAT file not loaded!!!");
  EXPECT_EQ(harness_->prompts.shown[0].caption, "Warning!");
  EXPECT_EQ(harness_->prompts.shown[0].icon, PromptIcon::kInformation);
  EXPECT_EQ(harness_->Status(), "Please click the \"Load File\" button to load DAT file!");
  EXPECT_TRUE(Arguments("voxwriter").empty());
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// Catches a file of one chip family being burnt into a chip of another.
TEST_F(WriterPageTest, VerifyRefusesAnotherDeviceThanTheFiles) {
  harness_->Load(Dat("voice.dat", "_Nzz85"));
  harness_->page.CB_Wrt_Device->setCurrentIndex(0);
  harness_->page.B_Verify->click();
  ASSERT_EQ(harness_->prompts.shown.size(), 1u);
  EXPECT_EQ(harness_->prompts.shown[0].text, "Unmatch Device!!!");
  EXPECT_EQ(harness_->prompts.shown[0].caption, "Warning!");
  EXPECT_EQ(harness_->Status(),
            "The loaded DAT file does not match with the selected Device.\n\n"
            "Loaded DAT file:VX85\nSelected Device:VX10\n\nPlease re-select Device.");
  EXPECT_TRUE(Arguments("voxwriter").empty());
}

// Each writer run also names the progress channel the page reads, in front of the function.
TEST_F(WriterPageTest, CommandLinesNameTheFunctionFileAndChipFamily) {
  const std::string dat = Dat("voice.dat", "_Nzz85");
  const std::string channel = std::to_string(kProgressChannelFd);
  SetExit("voxwriter", 0);
  harness_->page.B_BlankCheck->click();
  EXPECT_EQ(Arguments("voxwriter"),
            (std::vector<std::string>{"--progress-fd", channel, "Blank", "_Nzz10"}));
  harness_->Load(dat);
  harness_->page.B_Program->click();
  EXPECT_EQ(Arguments("voxwriter"),
            (std::vector<std::string>{"--progress-fd", channel, "Program", dat, "_Nzz85"}));
  harness_->page.B_Verify->click();
  EXPECT_EQ(Arguments("voxwriter"),
            (std::vector<std::string>{"--progress-fd", channel, "Verify", dat, "_Nzz85"}));
}

// Catches a page that keeps the checksum of a DAT file compiled again since it was loaded, and
// would then write the new image under the old checksum.
TEST_F(WriterPageTest, DatFileCompiledAgainIsReloadedBeforeAnyWrite) {
  const std::string dat = Dat("voice.dat", "_Nzz85");
  harness_->Load(dat);
  Dat("voice.dat", "_Nzz85 compiled again");
  testing::WriteText(folder_.File("temp/fake.report"), "Check Sum: [3C4D] Verify OK.\n");
  SetExit("voxwriter", 0);
  harness_->page.B_Program->click();
  EXPECT_TRUE(Arguments("voxwriter").empty()) << "nothing is written before the user saw it";
  EXPECT_EQ(harness_->page.LE_CheckSum->text(), "3C4D");
  EXPECT_EQ(harness_->Status().rfind("The DAT file changed since it was loaded", 0), 0u)
      << harness_->Status();
  EXPECT_TRUE(harness_->ControlsEnabled());
  harness_->page.B_Program->click();
  EXPECT_EQ(Arguments("voxwriter"),
            (std::vector<std::string>{"--progress-fd", std::to_string(kProgressChannelFd),
                                      "Program", dat, "_Nzz85"}));
}

struct ResultCase {
  std::string name;
  int exit_code;  // 97: the tool is missing
  std::string status;
  std::string verdict;
  bool blue;
  bool progress_full;
  workbench::SystemSoundAlias sound;
};

class WriterResultTest : public WriterPageTest, public ::testing::WithParamInterface<ResultCase> {};

// Each writer result's status, verdict colour, progress bar and sound.
TEST_P(WriterResultTest, VerifyResultShowsItsOutcome) {
  const ResultCase& row = GetParam();
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  harness_->page.P_Tip->setText("earlier verdict");
  if (row.exit_code == 97)
    fs::remove(folder_.File("bin/voxwriter"));
  else
    SetExit("voxwriter", row.exit_code);
  harness_->page.B_Verify->click();

  EXPECT_EQ(harness_->Status(), row.status);
  EXPECT_EQ(harness_->Verdict(), row.verdict);
  if (!row.verdict.empty()) {
    EXPECT_EQ(harness_->VerdictColour(), row.blue ? QColor(Qt::blue) : QColor(Qt::red));
  }
  const QProgressBar& bar = *harness_->page.ProgBar;
  EXPECT_EQ(bar.value(), row.progress_full ? bar.maximum() : bar.minimum());
  ASSERT_FALSE(harness_->sound.played.empty());
  EXPECT_EQ(harness_->sound.played.back(), row.sound);
  EXPECT_TRUE(harness_->ControlsEnabled());
}

using workbench::SystemSoundAlias;
INSTANTIATE_TEST_SUITE_P(
    Results, WriterResultTest,
    ::testing::Values(ResultCase{"Passed", 0, "VerifyFinish!", "VerifyPassed!", true, true,
                                 SystemSoundAlias::kSystemDefault},
                      ResultCase{"FunctionFailed", -6, "VerifyFinish!", "VerifyFailed!", false,
                                 true, SystemSoundAlias::kSystemHand},
                      ResultCase{"NoWriter", -4, "USB writer not found!", "", false, false,
                                 SystemSoundAlias::kSystemHand},
                      ResultCase{"NoChip", -7, "IC detection failed!", "", false, false,
                                 SystemSoundAlias::kSystemHand},
                      ResultCase{"BadImage", -3, "Unknown Failed!", "", false, false,
                                 SystemSoundAlias::kSystemHand},
                      ResultCase{"ToolMissing", 97, "Unknown Failed!", "", false, false,
                                 SystemSoundAlias::kSystemHand}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

// A writer run the runner had to end (a box gone silent) must say so on the page, not only
// "Unknown Failed!".
TEST_F(WriterPageTest, TimedOutRunIsReportedInWords) {
  workbench::ToolCommand never;
  never.AddQuotedPath("/bin/sleep");
  never.AddWord("60", false);
  never.SetTimeLimit(std::chrono::milliseconds(300));
  const int32_t result = harness_->runner.RunAndWait(never);
  ASSERT_EQ(result, workbench::kToolNoExitCode);
  harness_->view->Logic().ShowWriterResult("Verify", result);
  EXPECT_EQ(harness_->Status(), "Unknown Failed!\n\nsleep did not end within 1 s and was stopped.");
  EXPECT_EQ(harness_->sound.played.back(), workbench::SystemSoundAlias::kSystemHand);
}

// The bound must let a whole transfer through at the bus's speed (48-byte chunks, one 1 ms
// report each) with a wide margin, for every size a chip of the kit can have.
TEST(WriterTimeLimitTest, BoundLeavesAWideMarginOverTheTransferAtBusSpeed) {
  for (const int64_t bytes : {int64_t{32768}, int64_t{1048576}, int64_t{1} << 24}) {
    for (const int passes : {1, 2}) {
      const auto transfer = std::chrono::milliseconds((bytes + 47) / 48 * passes);
      EXPECT_GE(WriterTimeLimit(bytes, passes), 5 * transfer + std::chrono::seconds(30))
          << bytes << " bytes, " << passes << " passes";
    }
  }
  // An unknown size is bounded as the largest chip, never as no time at all.
  EXPECT_EQ(WriterTimeLimit(0, 1), WriterTimeLimit(int64_t{1} << 24, 1));
  EXPECT_EQ(WriterTimeLimit(-1, 2), WriterTimeLimit(int64_t{1} << 24, 2));
}

}  // namespace
}  // namespace workbench
