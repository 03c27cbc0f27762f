#include "small_disk.h"
#include "testing/pipeline_fixture.h"

namespace workbench {
namespace {

using namespace workbench::testing;

namespace fs = std::filesystem;

struct LogNameCase {
  std::string dat;
  std::string log;
};

class SetupLogNameTest : public ::testing::TestWithParam<LogNameCase> {};

// A DAT file named as the save dialog names it keeps the log name it always had; a name without
// a four-character extension loses nothing but its extension (out/sub/ab once became out/su.log).
TEST_P(SetupLogNameTest, ExtensionBecomesLog) {
  EXPECT_EQ(SetupLogPath(GetParam().dat), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Names, SetupLogNameTest,
                         ::testing::Values(LogNameCase{"/d/voice.dat", "/d/voice.log"},
                                           LogNameCase{"/d/voice.DAT", "/d/voice.log"},
                                           LogNameCase{"/d/v.data", "/d/v.log"},
                                           LogNameCase{"out/sub/ab", "out/sub/ab.log"},
                                           LogNameCase{"/d/v.1.dat", "/d/v.1.log"},
                                           LogNameCase{"/d.x/voice", "/d.x/voice.log"},
                                           LogNameCase{"/d/a b/Ä.dat", "/d/a b/Ä.log"},
                                           LogNameCase{"/d/x.bin", "/d/x.log"},
                                           LogNameCase{"ab", "ab.log"}),
                         [](const auto& info) { return std::to_string(info.index); });

class SetupLogTest : public PipelineTest {
 protected:
  SetupLogTest() {
    dat_ = (root_ / "Mein \"Bild\" ü.dat").string();
    log_ = (root_ / "Mein \"Bild\" ü.log").string();
    WriteFileBytes(dat_, std::string(32, '\xff') + "_Nzz85 image" + std::string(16, '\0'));
    WriteFileBytes(Temp("Table.txt"), kTable);
  }

  static constexpr const char* kTable = "[Source]    [Type]\r\n I0001       8-bit PCM\r\n";
  std::string dat_;
  std::string log_;
};

const std::string kHead =
    std::string(80, '=') + "\r\n" +
    "=            Velmora Zared Ivavudov Setup File Ver: 1.0.0                      =\r\n" +
    std::string(80, '=') + "\r\n";

TEST_F(SetupLogTest, LogHoldsHeaderChecksumAndExactTableCopy) {
  ASSERT_EQ(pipeline_.WriteSetupLog("VX085", dat_), 0);
  EXPECT_EQ(ReadFileBytes(log_), kHead + "Device      : VX085\r\nOutput File : " + dat_ +
                                     "\r\nCheck Sum   : 1A2B\r\n" + kTable);
  // The ROM size comes from the image's family code and the catalogue: Z4 has 1F400.
  const std::vector<std::string> arguments = ToolArguments("voxchk");
  ASSERT_EQ(arguments.size(), 4u);
  EXPECT_EQ(arguments[1], dat_);
  EXPECT_EQ(arguments[2], "01F400");
  EXPECT_EQ(arguments[3], Temp("temp.csm").string());
}

// A failed check must leave no log cut at "Check Sum   : ": an older log stays as it was, and
// no temporary file is left beside it.
TEST_F(SetupLogTest, FailedCheckLeavesNoPartialLog) {
  SetToolExit("voxchk", -5);
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", dat_), -3);
  EXPECT_FALSE(fs::exists(log_));

  WriteFileBytes(log_, "older log");
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", dat_), -3);
  EXPECT_EQ(ReadFileBytes(log_), "older log");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 3)
      << "only the kit folder, the image and the older log";
}

// A full disk while the log is written: the step fails instead of leaving a cut log.
TEST_F(SetupLogTest, FullDiskFailsTheStepAndLeavesNoPartialLog) {
  toolio_testing::SmallDisk disk(256 * 1024);
  if (!disk.Mounted())
    GTEST_SKIP() << disk.SkipReason();
  const std::string dat = (disk.Path() / "voice.dat").string();
  WriteFileBytes(dat, ReadFileBytes(dat_));
  // A table longer than a page, so that the log cannot fit in what is left.
  WriteFileBytes(Temp("Table.txt"), std::string(3 * 4096, 'T'));
  WriteFileBytes(disk.Path() / "voice.log", "older log");
  disk.Fill(4096);
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", dat), -1);
  EXPECT_EQ(ReadFileBytes(disk.Path() / "voice.log"), "older log");
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"voice.dat", "voice.log"}));
}

// An image without a known family has no ROM size: the check fails without running voxchk.
TEST_F(SetupLogTest, ImageWithoutFamilyFailsWithoutRunningChecker) {
  WriteFileBytes(dat_, std::string(32, '\xff') + "no family" + std::string(16, '\0'));
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", dat_), -3);
  EXPECT_FALSE(fs::exists(Temp("voxchk.args")));
}

TEST_F(SetupLogTest, EmptyTableStillGivesLog) {
  WriteFileBytes(Temp("Table.txt"), "");
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", dat_), 0);
  EXPECT_TRUE(ReadFileBytes(log_).ends_with("Check Sum   : 1A2B\r\n"));
}

TEST_F(SetupLogTest, MissingTableFails) {
  fs::remove(Temp("Table.txt"));
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", dat_), -2);
}

TEST_F(SetupLogTest, UncreatableLogFails) {
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", (root_ / "no folder" / "x.dat").string()), -1);
}

// A DAT file named *.log would be overwritten by its own setup log.
TEST_F(SetupLogTest, LogNeverReplacesTheDatFile) {
  const std::string dat = (root_ / "image.log").string();
  WriteFileBytes(dat, "image");
  EXPECT_EQ(pipeline_.WriteSetupLog("VX085", dat), -1);
  EXPECT_EQ(ReadFileBytes(dat), "image");
}

}  // namespace
}  // namespace workbench
