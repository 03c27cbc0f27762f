// The Writer page's logic against a fake tool runner: what Load File selects and shows, what
// Program and Verify refuse, the command lines given to voxwriter, the outcome of each writer
// result, and the rows of several boxes with the verdicts of their own runs.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <QTableWidget>
#include <QTest>

#include "testing/fake_tool_runner.h"
#include "writerpage/firmware_flow.h"
#include "writerpage/tests/writer_page_fixture.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::EndWith;
using testing::FakeToolRunner;
using testing::WriterPageHarness;

constexpr const char* kChecksumReport = "Check Sum: [1A2B] Verify OK.\n";

bool Names(const ToolCommand& command, const std::string& tool) {
  return !command.Arguments().empty() && fs::path(command.Arguments().front()).filename() == tool;
}

class WriterPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteProgramFolder(folder_.Path());
    // The test plays the tools: voxchk writes its report (the command's last argument), voxwriter
    // ends with the code set, unless the test ends its runs by hand.
    runner_.answer = [this](const ToolCommand& command) -> std::optional<ToolRunEnd> {
      if (Names(command, "voxchk")) {
        if (checker_exit_ == 0)
          testing::WriteText(command.Arguments().back(), report_);
        return EndWith(checker_exit_);
      }
      if (Names(command, "voxwriter") && command.Arguments().size() > 1 &&
          command.Arguments()[1] == "Boxes") {
        ToolRunEnd listing = EndWith(0);
        listing.output = listing_;
        return listing;
      }
      if (Names(command, "voxwriter") && writer_exit_)
        return EndWith(*writer_exit_, writer_notes_);
      return std::nullopt;
    };
    harness_ =
        std::make_unique<WriterPageHarness>(folder_.Path(), runner_, [this] { runner_.Settle(); });
  }

  // A DAT file whose header text begins with `family`.
  std::string Dat(const std::string& name, const std::string& family) const {
    std::string bytes(32, '\xff');
    bytes += family + " voice image";
    bytes += std::string(64, '\0');
    testing::WriteText(folder_.File(name), bytes);
    return folder_.File(name);
  }
  // The arguments of the last run of `tool`, program path left out; empty when it did not run.
  std::vector<std::string> Arguments(const std::string& tool) const {
    for (size_t i = runner_.started.size(); i-- > 0;)
      if (Names(runner_.started[i], tool))
        return runner_.Arguments(i);
    return {};
  }

  testing::ScratchFolder folder_;
  FakeToolRunner runner_;
  int32_t checker_exit_ = 0;
  std::string report_ = kChecksumReport;
  std::optional<int32_t> writer_exit_ = 0;
  std::vector<std::string> writer_notes_;
  std::string listing_ = "[]";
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
  harness_->Logic().LoadDatFile(dat);
  harness_->Settle();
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
  checker_exit_ = -2;
  const std::string dat = Dat("voice.dat", "_Nzz10");
  harness_->Load(dat);
  EXPECT_EQ(harness_->Status(), "Check Sum Failed!");
  EXPECT_EQ(harness_->page.L_FileName->text().toStdString(), dat);
  EXPECT_TRUE(harness_->page.LE_CheckSum->text().isEmpty());
}

// A language file whose failure text has four characters, like a checksum: the check's result
// decides, not the length of its text.
TEST_F(WriterPageTest, FourCharacterFailureTextIsNoChecksum) {
  IniFile language;
  language.Parse("[Message]\nMsg025=Bad!\n");
  harness_->messages = MessageCatalogue(std::move(language));
  checker_exit_ = -2;
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  EXPECT_EQ(harness_->Status(), "Bad!");
  EXPECT_TRUE(harness_->page.LE_CheckSum->text().isEmpty());
}

// Catches Program or Verify starting the writer tool without a loaded file.
TEST_F(WriterPageTest, ProgramWithoutFileAsksForOneAndRunsNoTool) {
  harness_->Click(harness_->page.B_Program);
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
  harness_->Click(harness_->page.B_Verify);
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
  harness_->Click(harness_->page.B_BlankCheck);
  EXPECT_EQ(Arguments("voxwriter"), (std::vector<std::string>{"Blank", "_Nzz10"}));
  EXPECT_EQ(runner_.started.back().ProgressOption(), "--progress-fd");
  harness_->Load(dat);
  harness_->Click(harness_->page.B_Program);
  EXPECT_EQ(Arguments("voxwriter"), (std::vector<std::string>{"Program", dat, "_Nzz85"}));
  EXPECT_EQ(runner_.started.back().ProgressOption(), "--progress-fd");
  harness_->Click(harness_->page.B_Verify);
  EXPECT_EQ(Arguments("voxwriter"), (std::vector<std::string>{"Verify", dat, "_Nzz85"}));
  // Blank check and verify read the chip once, program twice: each bounded for the device.
  EXPECT_EQ(runner_.started.back().TimeLimit(), WriterTimeLimit(0x40000, 1));
}

// Catches a page that keeps the checksum of a DAT file compiled again since it was loaded, and
// would then write the new image under the old checksum.
TEST_F(WriterPageTest, DatFileCompiledAgainIsReloadedBeforeAnyWrite) {
  const std::string dat = Dat("voice.dat", "_Nzz85");
  harness_->Load(dat);
  Dat("voice.dat", "_Nzz85 compiled again");
  report_ = "Check Sum: [3C4D] Verify OK.\n";
  harness_->Click(harness_->page.B_Program);
  EXPECT_TRUE(Arguments("voxwriter").empty()) << "nothing is written before the user saw it";
  EXPECT_EQ(harness_->page.LE_CheckSum->text(), "3C4D");
  EXPECT_EQ(harness_->Status().rfind("The DAT file changed since it was loaded", 0), 0u)
      << harness_->Status();
  EXPECT_TRUE(harness_->ControlsEnabled());
  harness_->Click(harness_->page.B_Program);
  EXPECT_EQ(Arguments("voxwriter"), (std::vector<std::string>{"Program", dat, "_Nzz85"}));
}

// Catches a log failure the operator never sees and a row that is lost with it: a pipe at the
// log's path is refused without hanging, the page says so beside the status, and the row is
// written before the next one once the log can take it.
TEST_F(WriterPageTest, UnwrittenLogRowIsShownAndWrittenLater) {
  const std::string log = folder_.File("data/production.csv");
  fs::create_directories(folder_.File("data"));
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  harness_->view->Logic().SetProductionLogPath(log);
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  harness_->Click(harness_->page.B_Verify);
  EXPECT_EQ(harness_->Status(), "VerifyFinish!");
  EXPECT_EQ(harness_->page.L_LogProblem->text().toStdString(),
            "Production log not written (1 row kept for the next try): cannot write " + log +
                ": not a regular file");
  EXPECT_FALSE(harness_->page.L_LogProblem->isHidden());

  fs::remove(log);
  harness_->Click(harness_->page.B_Program);
  EXPECT_EQ(harness_->Status(), "ProgramFinish!");
  EXPECT_TRUE(harness_->page.L_LogProblem->text().isEmpty());
  EXPECT_TRUE(harness_->page.L_LogProblem->isHidden());
  const std::string text = testing::ReadText(log);
  const size_t verify = text.find(",Verify,passed,");
  EXPECT_NE(verify, std::string::npos) << text;
  EXPECT_GT(text.find(",Program,passed,"), verify) << text;
}

// The page logs into the month's file of its folder, with what the run told of box and chip,
// and a page started again reads the day's chips back from it; an older single log beside it
// is left as it was.
TEST_F(WriterPageTest, MonthlyLogTakesTheRunsFactsAndGivesTheDayBack) {
  const std::string folder = folder_.File("data");
  fs::create_directories(folder);
  testing::WriteText(folder + "/production.csv", "older\n");
  harness_->view->Logic().SetProductionLogFolder(folder);
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  writer_notes_ = {"box BOX-Q", "firmware 01.10", "chip eVOX10", "detection 0A", "result passed"};
  harness_->Click(harness_->page.B_Program);
  writer_exit_ = -7;
  writer_notes_ = {"box BOX-Q", "firmware 01.10", "chip none"};
  harness_->Click(harness_->page.B_Program);

  const std::string log = folder + "/" + prodlog::MonthlyLogName(std::chrono::system_clock::now());
  const std::string text = testing::ReadText(log);
  EXPECT_NE(text.find(",BOX-Q,01.10,eVOX10,0A,VX10,1A2B,Program,passed,,"), std::string::npos)
      << text;
  EXPECT_NE(text.find(",BOX-Q,01.10,none,,VX10,1A2B,Program,empty socket,"), std::string::npos)
      << text;
  EXPECT_EQ(testing::ReadText(folder + "/production.csv"), "older\n");

  harness_->view->Logic().SetProductionLogFolder(folder);
  EXPECT_EQ(harness_->Logic().Counts().today.passed, 1);
  EXPECT_EQ(harness_->Logic().Counts().today.no_chip, 1);
  EXPECT_EQ(harness_->Logic().Counts().today.failed, 0) << "an empty socket is no failed chip";
}

struct ResultCase {
  std::string name;
  int exit_code;  // 97: the tool could not be started
  std::string status;
  std::string verdict;
  bool blue;
  bool progress_full;
  workbench::SystemSoundAlias sound;
  std::vector<std::string> notes;  // of the progress channel
  std::string large;               // the large verdict
};

class WriterResultTest : public WriterPageTest, public ::testing::WithParamInterface<ResultCase> {};

// Each writer result's status, verdict colour, progress bar, sound and large verdict; the
// large one is counted only for chips, and the earlier reason never stays under the new status.
TEST_P(WriterResultTest, ProgramResultShowsItsOutcome) {
  const ResultCase& row = GetParam();
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  harness_->page.P_Tip->setText("earlier verdict");
  harness_->page.L_Reason->setText("earlier reason");
  writer_exit_ = row.exit_code;
  writer_notes_ = row.notes;
  harness_->Click(harness_->page.B_Program);

  EXPECT_EQ(harness_->Status(), row.status);
  EXPECT_EQ(harness_->Verdict(), row.verdict);
  EXPECT_EQ(harness_->page.L_Verdict->text().toStdString(), row.large);
  EXPECT_FALSE(harness_->page.L_Verdict->isHidden());
  EXPECT_NE(harness_->page.L_Reason->text(), "earlier reason");
  const ChipCounts& counts = harness_->Logic().Counts().since_load;
  const bool chip = row.large != "NO BOX" && row.large != "NO CHIP";
  EXPECT_EQ(counts.no_chip, chip ? 0 : 1) << "an event without a chip counted as one";
  EXPECT_EQ(counts.passed + counts.completed + counts.failed + counts.same_image, chip ? 1 : 0);
  EXPECT_EQ(counts.failed, chip && row.exit_code != 0 ? 1 : 0);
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
INSTANTIATE_TEST_SUITE_P(Results, WriterResultTest,
                         ::testing::Values(ResultCase{"Passed",
                                                      0,
                                                      "ProgramFinish!",
                                                      "ProgramPassed!",
                                                      true,
                                                      true,
                                                      SystemSoundAlias::kSystemDefault,
                                                      {"result passed"},
                                                      "PASS"},
                                           ResultCase{"SameImage",
                                                      0,
                                                      "ProgramFinish!",
                                                      "ProgramPassed!",
                                                      true,
                                                      true,
                                                      SystemSoundAlias::kSystemDefault,
                                                      {"result already programmed"},
                                                      "SAME IMAGE"},
                                           ResultCase{"Completed",
                                                      0,
                                                      "ProgramFinish!",
                                                      "ProgramPassed!",
                                                      true,
                                                      true,
                                                      SystemSoundAlias::kSystemDefault,
                                                      {"result completed"},
                                                      "COMPLETED"},
                                           ResultCase{"FunctionFailed",
                                                      -6,
                                                      "ProgramFinish!",
                                                      "ProgramFailed!",
                                                      false,
                                                      true,
                                                      SystemSoundAlias::kSystemHand,
                                                      {"reason The chip is not blank."},
                                                      "FAIL"},
                                           ResultCase{"NoWriter",
                                                      -4,
                                                      "USB writer not found!",
                                                      "",
                                                      false,
                                                      false,
                                                      SystemSoundAlias::kSystemHand,
                                                      {},
                                                      "NO BOX"},
                                           ResultCase{"EmptySocket",
                                                      -7,
                                                      "IC detection failed!",
                                                      "",
                                                      false,
                                                      false,
                                                      SystemSoundAlias::kSystemHand,
                                                      {"chip none"},
                                                      "NO CHIP"},
                                           ResultCase{"WrongFamily",
                                                      -7,
                                                      "IC detection failed!",
                                                      "",
                                                      false,
                                                      false,
                                                      SystemSoundAlias::kSystemHand,
                                                      {"chip eVOX21"},
                                                      "WRONG CHIP"},
                                           ResultCase{"BadImage",
                                                      -3,
                                                      "Unknown Failed!",
                                                      "",
                                                      false,
                                                      false,
                                                      SystemSoundAlias::kSystemHand,
                                                      {},
                                                      "FAIL"},
                                           ResultCase{"ToolMissing",
                                                      97,
                                                      "Unknown Failed!",
                                                      "",
                                                      false,
                                                      false,
                                                      SystemSoundAlias::kSystemHand,
                                                      {},
                                                      "FAIL"}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) {
                           return info.param.name;
                         });

// A writer run the runner had to end (a box gone silent) must say so on the page, not only
// "Unknown Failed!".
TEST_F(WriterPageTest, TimedOutRunIsReportedInWords) {
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  writer_exit_.reset();
  harness_->Click(harness_->page.B_Verify);
  ASSERT_EQ(runner_.pending.size(), 1u);
  EXPECT_FALSE(harness_->ControlsEnabled()) << "busy while the tool runs";
  ToolRunEnd end = EndWith(kToolNoExitCode);
  end.timed_out = true;
  end.time_out_text = "voxwriter did not end within 61 s and was stopped.";
  runner_.End(runner_.pending.front().id, end);
  EXPECT_EQ(harness_->Status(),
            "Unknown Failed!\n\nvoxwriter did not end within 61 s and was stopped.");
  EXPECT_EQ(harness_->sound.played.back(), workbench::SystemSoundAlias::kSystemHand);
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// Several boxes: the lister names them, `voxwriter Boxes --json` fills in their firmware and
// chips, and each run's rows hold the verdicts of that run alone.
class SeveralBoxesTest : public WriterPageTest {
 protected:
  void SetUp() override {
    WriterPageTest::SetUp();
    listing_ =
        "[{\"serial\":\"BOX-A\",\"state\":\"ready\",\"firmware\":\"01.10\",\"chip\":\"VX10\"},"
        "{\"serial\":\"BOX-B\",\"state\":\"busy\",\"holder\":\"voxwriter (pid 7)\"},"
        "{\"serial\":\"BOX-C\",\"state\":\"boot code\",\"firmware\":\"81.00\"}]";
    harness_->view->SetBoxSerialLister([this] { return attached_; });
    Attach({"BOX-A", "BOX-B", "BOX-C"});
    harness_->Load(Dat("voice.dat", "_Nzz10"));
  }
  void Attach(std::vector<std::string> serials) {
    attached_ = std::move(serials);
    harness_->view->RefreshBoxes();
    harness_->Settle();
  }
  std::string Cell(const std::string& serial, int column) const {
    QTableWidget& table = *harness_->page.TB_Boxes;
    for (int row = 0; row < table.rowCount(); ++row)
      if (table.item(row, WriterPage::kBoxSerial)->text().toStdString() == serial)
        return table.item(row, column)->text().toStdString();
    return "(no row)";
  }
  void Tick(const std::string& serial, bool ticked) {
    QTableWidget& table = *harness_->page.TB_Boxes;
    for (int row = 0; row < table.rowCount(); ++row)
      if (table.item(row, WriterPage::kBoxSerial)->text().toStdString() == serial)
        table.item(row, WriterPage::kBoxSerial)
            ->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
  // Runs `button` on the ticked boxes and ends each box's run with its code, in the order given.
  void RunEnding(QPushButton* button, const std::vector<std::pair<std::string, int32_t>>& ends) {
    writer_exit_.reset();
    harness_->Click(button);
    for (const auto& [serial, code] : ends) {
      FakeToolRunner::Run* run = runner_.Find(serial);
      ASSERT_NE(run, nullptr) << serial << " did not run";
      runner_.End(run->id, EndWith(code, {"chip eVOX10"}));
    }
    EXPECT_TRUE(runner_.pending.empty());
  }
  std::vector<std::string> attached_;
};

// Catches verdicts handed to the wrong row (the runs end in another order than they started),
// a row that shows another box's words, and a page verdict that passes a failed box.
TEST_F(SeveralBoxesTest, EachRowShowsTheVerdictOfItsOwnBox) {
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxFirmware), "01.10");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxChip), "busy, in use by voxwriter (pid 7)");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxState), "Busy");
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxFirmware), "boot code 81.00");
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxChip), "not asked");

  RunEnding(harness_->page.B_Program, {{"BOX-C", -7}, {"BOX-A", 0}, {"BOX-B", -6}});
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(runner_.Arguments(runner_.started.size() - 3 + i),
              (std::vector<std::string>{"--box", "BOX-" + std::string(1, char('A' + i)), "Program",
                                        folder_.File("voice.dat"), "_Nzz10"}));
  const struct {
    const char* serial;
    const char* state;
    const char* verdict;
  } rows[] = {{"BOX-A", "ProgramPassed!", "PASS"},
              {"BOX-B", "ProgramFailed!", "FAIL"},
              {"BOX-C", "IC detection failed!", "WRONG CHIP"}};
  for (const auto& row : rows) {
    EXPECT_EQ(Cell(row.serial, WriterPage::kBoxState), row.state) << row.serial;
    EXPECT_EQ(Cell(row.serial, WriterPage::kBoxVerdict), row.verdict) << row.serial;
  }
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxReason), "");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxReason), "The chip failed the operation.");
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxChip), "eVOX10") << "the chip the run saw";
  EXPECT_EQ(harness_->Status(),
            "ProgramFinish!\n\nBOX-A: ProgramPassed!\nBOX-B: ProgramFailed!\n"
            "BOX-C: IC detection failed!");
  EXPECT_EQ(harness_->Verdict(), "ProgramFailed!");
  EXPECT_EQ(harness_->VerdictColour(), QColor(Qt::red));
  EXPECT_EQ(harness_->page.L_Reason->text().toStdString(),
            "2 of 3 boxes failed; each row says why.");
  EXPECT_EQ(harness_->Logic().ChipsPassed(), 1);
  EXPECT_EQ(harness_->Logic().ChipsFailed(), 2);
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// Catches a PASS left on a box that was not run, or on a box unplugged and plugged in again
// (another chip may sit in it now).
TEST_F(SeveralBoxesTest, AVerdictBelongsToTheRunOnTheChipItSaw) {
  RunEnding(harness_->page.B_Verify, {{"BOX-A", 0}, {"BOX-B", 0}, {"BOX-C", 0}});
  Tick("BOX-B", false);
  RunEnding(harness_->page.B_Verify, {{"BOX-A", -6}, {"BOX-C", 0}});
  EXPECT_EQ(runner_.Find("BOX-B"), nullptr);
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxVerdict), "") << "BOX-B was not run";
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxState), "Busy") << "the listing's word stays";
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "FAIL");
  EXPECT_EQ(harness_->Status(), "VerifyFinish!\n\nBOX-A: VerifyFailed!\nBOX-C: VerifyPassed!");

  Attach({"BOX-A", "BOX-B"});
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxSerial), "(no row)");
  Attach({"BOX-A", "BOX-B", "BOX-C"});
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxVerdict), "");
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "FAIL") << "BOX-A stayed";
  RunEnding(harness_->page.B_BlankCheck, {{"BOX-A", 0}, {"BOX-C", 0}});
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxState), "Blank CheckPassed!");
}

// The bench's replug: three boxes pass, one is unplugged and comes back with a blank chip after
// the next run of the others. Catches a PASS (row or page) over the chip that was never run, a
// lost tick, and a verdict kept over a socket the listing found empty.
TEST_F(SeveralBoxesTest, RepluggedBoxShowsNoVerdictAndKeepsItsTick) {
  RunEnding(harness_->page.B_Program, {{"BOX-A", 0}, {"BOX-B", 0}, {"BOX-C", 0}});
  EXPECT_EQ(harness_->page.L_Verdict->text(), "PASS");
  Attach({"BOX-A", "BOX-C"});
  RunEnding(harness_->page.B_Program, {{"BOX-A", 0}, {"BOX-C", 0}});
  EXPECT_EQ(harness_->Verdict(), "ProgramPassed!");

  listing_ =
      "[{\"serial\":\"BOX-A\",\"state\":\"ready\",\"chip\":\"none\"},"
      "{\"serial\":\"BOX-B\",\"state\":\"ready\",\"chip\":\"VX10\"},"
      "{\"serial\":\"BOX-C\",\"state\":\"ready\",\"chip\":\"VX10\"}]";
  Attach({"BOX-A", "BOX-B", "BOX-C"});
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxVerdict), "");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxState), "");
  EXPECT_EQ(harness_->Verdict(), "") << "the page's verdict does not cover BOX-B";
  EXPECT_TRUE(harness_->page.L_Verdict->isHidden());
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "") << "BOX-A's chip was taken out";
  EXPECT_EQ(Cell("BOX-C", WriterPage::kBoxVerdict), "PASS");
  EXPECT_EQ(harness_->Logic().Session().TickedSerials(),
            (std::vector<std::string>{"BOX-A", "BOX-B", "BOX-C"}));

  // An unticked box keeps its untick through a replug.
  Tick("BOX-C", false);
  Attach({"BOX-A", "BOX-B"});
  Attach({"BOX-A", "BOX-B", "BOX-C"});
  EXPECT_EQ(harness_->Logic().Session().TickedSerials(),
            (std::vector<std::string>{"BOX-A", "BOX-B"}));
}

// After Load File the focus is on Program: Space programs every ticked box and unticks none.
TEST_F(SeveralBoxesTest, SpaceAfterLoadProgramsInsteadOfUntickingABox) {
  harness_->page.show();
  harness_->page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&harness_->page));
  harness_->page.TB_Boxes->setFocus();
  harness_->Load(Dat("voice.dat", "_Nzz10"));
  ASSERT_EQ(QApplication::focusWidget(), harness_->page.B_Program);
  writer_exit_.reset();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  for (const char* serial : {"BOX-A", "BOX-B", "BOX-C"})
    EXPECT_NE(runner_.Find(serial), nullptr) << serial << " was not run";
  EXPECT_EQ(harness_->Logic().Session().TickedSerials().size(), 3u);
  while (!runner_.pending.empty())
    runner_.End(runner_.pending.front().id, EndWith(0));
}

// A run clicked while the listing asks the boxes waits for it instead of fighting it for them;
// nothing ticked runs nothing.
TEST_F(SeveralBoxesTest, RunWaitsForTheListingAndNeedsATick) {
  runner_.answer = nullptr;
  attached_ = {"BOX-A", "BOX-B"};
  harness_->view->RefreshBoxes();
  ASSERT_EQ(runner_.pending.size(), 1u) << "the listing";
  harness_->page.B_Verify->click();
  EXPECT_EQ(harness_->Status(), "Waiting for the writer boxes to answer...");
  EXPECT_EQ(runner_.pending.size(), 1u) << "no run beside the listing";
  ToolRunEnd listing = EndWith(0);
  listing.output = "[]";
  runner_.End(runner_.pending.front().id, listing);
  EXPECT_EQ(runner_.pending.size(), 2u) << "one run per ticked box";
  EXPECT_EQ(harness_->Status(), "Verifying...");
  for (const char* serial : {"BOX-A", "BOX-B"})
    runner_.End(runner_.Find(serial)->id, EndWith(0));

  Tick("BOX-A", false);
  Tick("BOX-B", false);
  const size_t runs = runner_.started.size();
  harness_->Click(harness_->page.B_Verify);
  EXPECT_EQ(runner_.started.size(), runs);
  EXPECT_EQ(harness_->Status(), "No writer box is ticked.");
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// The firmware check of the start-up window, as the flow asks for it.
class ScriptedRecheck : public FirmwareRecheck {
 public:
  void RecheckFirmware(std::function<void(bool passed)> done) override {
    ++checks;
    pending = std::move(done);
  }
  bool UpdateDeclined() const override { return declined; }
  std::string NotUpdatedText() const override { return "Firmware not updated: BOX-1."; }
  std::string FirmwareText() const override { return text; }
  void End(bool passed, std::string label) {
    text = std::move(label);
    auto done = std::move(pending);
    pending = nullptr;
    done(passed);
  }
  int checks = 0;
  bool declined = false;
  std::string text;
  std::function<void(bool)> pending;
};

// "Check Firmware": the page is busy while Update talks to the box, then says how it went; a
// pass asks the boxes for their details again, a declined update keeps the button offered.
TEST_F(WriterPageTest, CheckFirmwareKeepsThePageBusyAndSaysHowItWent) {
  ScriptedRecheck recheck;
  FirmwareFlow flow(harness_->Logic(), *harness_->view, recheck);
  harness_->page.OfferFirmwareCheck(true);
  flow.CheckFirmwareClicked();
  ASSERT_EQ(recheck.checks, 1);
  EXPECT_FALSE(harness_->ControlsEnabled());
  recheck.declined = true;
  recheck.End(false, "Firmware not updated.");
  EXPECT_EQ(harness_->Status(), "Firmware not updated: BOX-1.");
  EXPECT_FALSE(harness_->page.B_CheckFirmware->isHidden());
  EXPECT_TRUE(harness_->ControlsEnabled());

  flow.CheckFirmwareClicked();
  recheck.declined = false;
  recheck.End(true, "Done");
  EXPECT_EQ(harness_->Status(), "The writer box's firmware check passed.");
  EXPECT_TRUE(harness_->page.B_CheckFirmware->isHidden());
}

// A box attached while a writer run goes on is checked once the run has ended (Update and
// voxwriter never talk to the boxes together), and the page says what happened.
TEST_F(WriterPageTest, BoxAttachedLaterIsCheckedOnceThePageIsIdle) {
  ScriptedRecheck recheck;
  FirmwareFlow flow(harness_->Logic(), *harness_->view, recheck);
  flow.WentOnWithoutWriter();
  EXPECT_EQ(harness_->Status(), kNoWriterBoxText);
  writer_exit_.reset();
  harness_->Click(harness_->page.B_BlankCheck);
  flow.BoxAttached();
  EXPECT_EQ(recheck.checks, 0) << "not beside the writer run";
  runner_.End(runner_.pending.front().id, EndWith(-4));
  ASSERT_EQ(recheck.checks, 1);
  recheck.End(false, "Firmware update Failed!");
  EXPECT_EQ(harness_->Status(),
            "A writer box was attached, but its firmware check failed: Firmware update Failed!");
  EXPECT_TRUE(harness_->ControlsEnabled());
}

// Catches the flow's texts drifting: passed, declined again, failed with the check's reason.
TEST(FirmwareFlowTextTest, SaysWhatHappened) {
  EXPECT_EQ(WriterBoxFoundText(true, "Done"),
            "A writer box was attached and its firmware check passed.");
  EXPECT_EQ(WriterBoxFoundText(false, ""),
            "A writer box was attached, but its firmware check failed.");
  EXPECT_EQ(FirmwareRecheckText(false, true, "Firmware not updated: ...", "Firmware not updated."),
            "Firmware not updated: ...");
  EXPECT_EQ(FirmwareRecheckText(false, false, "", "USB writer connection Failure!"),
            "The writer box's firmware check failed: USB writer connection Failure!");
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

// Auto: one `voxwriter Auto` per ticked box, each row following its own box. Catches a row that
// shows another box's chip, a verdict kept over a chip taken out, a stalled box that holds the
// others, and a switch that ends the runs without waiting for the chips being worked.
TEST_F(SeveralBoxesTest, AutoRunsEachTickedBoxOnItsOwn) {
  Tick("BOX-C", false);
  const size_t before = runner_.started.size();
  harness_->page.CB_Auto->setChecked(true);
  ASSERT_EQ(runner_.started.size(), before + 2);
  EXPECT_EQ(
      runner_.Arguments(before),
      (std::vector<std::string>{"--box", "BOX-A", "Auto", folder_.File("voice.dat"), "_Nzz10"}));
  EXPECT_EQ(runner_.Find("BOX-C"), nullptr) << "an unticked box ran";
  EXPECT_FALSE(harness_->page.B_Program->isEnabled());
  EXPECT_TRUE(harness_->page.CB_Auto->isEnabled());
  const auto tell = [this](const std::string& serial, const std::vector<std::string>& notes) {
    FakeToolRunner::Run* run = runner_.Find(serial);
    ASSERT_NE(run, nullptr) << serial;
    for (const std::string& note : notes)
      run->handlers.note(note);
  };
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxState), "Auto: waiting for a chip");

  tell("BOX-B", {"socket seated", "chip eVOX10"});  // and then nothing more: stalled
  tell("BOX-A", {"socket seated", "chip eVOX10", "result passed", "exit 0"});
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "PASS");
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxState), "ProgramPassed!");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxState), "Auto: programming...");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxVerdict), "");

  tell("BOX-A", {"socket empty"});
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "") << "the verdict of a chip taken out";
  tell("BOX-A", {"socket seated", "chip eVOX10", "result failed",
                 "reason Verify found 3 bytes that differ from the image.", "exit -6"});
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "FAIL");
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxReason),
            "Verify found 3 bytes that differ from the image.");
  EXPECT_EQ(harness_->Logic().ChipsPassed(), 1);
  EXPECT_EQ(harness_->Logic().ChipsFailed(), 1);
  tell("BOX-A", {"socket empty", "socket seated", "reason The socket holds [eVOX21].", "exit -7"});
  EXPECT_EQ(Cell("BOX-A", WriterPage::kBoxVerdict), "WRONG CHIP");
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxState), "Auto: programming...");

  harness_->page.CB_Auto->setChecked(false);
  for (const FakeToolRunner::Run& run : runner_.pending)
    EXPECT_TRUE(run.cancelled) << "each box is asked to stop after its chip";
  runner_.End(runner_.Find("BOX-A")->id, EndWith(0));
  EXPECT_FALSE(harness_->ControlsEnabled()) << "BOX-B still works its chip";
  tell("BOX-B", {"result passed", "exit 0"});
  runner_.End(runner_.Find("BOX-B")->id, EndWith(0));
  EXPECT_EQ(Cell("BOX-B", WriterPage::kBoxVerdict), "PASS");
  EXPECT_EQ(harness_->Logic().ChipsPassed(), 2);
  EXPECT_TRUE(harness_->ControlsEnabled());
  EXPECT_FALSE(harness_->page.CB_Auto->isChecked());
  EXPECT_EQ(harness_->Status(), "Auto stopped.");
}

// Auto takes the checks Program makes: nothing loaded, nothing runs and the switch goes off.
TEST_F(WriterPageTest, AutoWithoutALoadedFileRunsNothing) {
  harness_->page.CB_Auto->setChecked(true);
  EXPECT_TRUE(runner_.started.empty());
  ASSERT_EQ(harness_->prompts.shown.size(), 1u);
  EXPECT_EQ(harness_->prompts.shown[0].text, "DAT file not loaded!!!");
  EXPECT_FALSE(harness_->page.CB_Auto->isChecked());
  EXPECT_TRUE(harness_->ControlsEnabled());
}

}  // namespace
}  // namespace workbench
