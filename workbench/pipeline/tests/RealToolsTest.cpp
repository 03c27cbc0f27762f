// Compiles through the kit's real qv7gen, voxgen and voxchk.
#include "PipelineFixture.h"
#include "RealToolsFixture.h"

#include <unistd.h>

namespace kit {
namespace {

namespace fs = std::filesystem;

class RealToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("real_tools_" + std::to_string(getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    folder_ = root_ / "Kit \"Ä\" Ordner";
    if (!MakeRealProgramFolder(root_, folder_))
      GTEST_SKIP() << "the kit's tools and data are not built";
    compile_ = std::make_unique<RealCompile>(folder_.string() + "/");
    fs::create_directories(root_ / "Stimmen ü");
    dat_ = (root_ / "Ausgabe \"1\" é.dat").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Temp(const std::string& name) const { return (folder_ / "temp" / name).string(); }

  // The kit's description files of eVOX341 give Offset A00, which the script carries as A00h:
  // a name to qv7gen, not a number. The device folder is replaced by a copy whose Offset is
  // written with a leading zero.
  void UseNumericOffset(const std::string& deviceFolder, const std::string& offset) const {
    const fs::path copy = folder_ / "bin" / deviceFolder;
    fs::remove(copy);
    fs::copy(fs::path(KIT_BIN_DIR) / deviceFolder, copy);
    std::string ini = ReadFileBytes(copy / (deviceFolder + ".ini"));
    const size_t at = ini.find("Offset=");
    ini.replace(at, ini.find('\r', at) - at, "Offset=" + offset);
    WriteFileBytes(copy / (deviceFolder + ".ini"), ini);
  }

  fs::path root_;
  fs::path folder_;
  std::unique_ptr<RealCompile> compile_;
  std::string dat_;
};

struct DeviceCase {
  std::string name;
  std::string symbol;
  int compressionIndex;
  std::string voiceOutput;
};

class RealCompileTest : public RealToolsTest, public testing::WithParamInterface<DeviceCase> {};

// A successful compile leaves an image that voxchk verifies, the duplicate beside it in temp/,
// and a setup log whose checksum is the checker's and which ends with the voice table.
TEST_P(RealCompileTest, CompiledImageVerifiesAndLogEndsWithTable) {
  const DeviceCase& device = GetParam();
  if (device.symbol == "eVOX341")
    UseNumericOffset("6x1", "0A00");
  compile_->MakeProject((root_ / "Stimmen ü").string(), device.compressionIndex, 3000);
  const CompileSelection selection = {device.symbol, device.compressionIndex, "1", device.voiceOutput};
  const CompileOutcome outcome = compile_->Run(selection, dat_);
  ASSERT_EQ(outcome.result, 0) << "failed step " << static_cast<int>(outcome.failedStep) << "\n"
                               << ReadFileBytes(Temp("VoxGen.log"));

  EXPECT_EQ(ReadFileBytes(dat_), ReadFileBytes(Temp("shadow.dat")));
  const std::string section = compile_->devices.DeviceSectionOf(device.symbol);
  char size[16];
  std::snprintf(size, sizeof size, "%06X", compile_->devices.DeviceSizeOf(section));
  const ImageCheck check = compile_->pipeline->CheckImage(dat_, size);
  ASSERT_TRUE(check.ok) << check.text;

  const std::string log = ReadFileBytes(SetupLogPath(dat_));
  EXPECT_NE(log.find("Device      : " + device.symbol + "\r\nOutput File : " + dat_ +
                     "\r\nCheck Sum   : " + check.text + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(log.ends_with(ReadFileBytes(Temp("Table.txt"))));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RealCompileTest,
    testing::Values(DeviceCase{"LevelOneAdpcm", "eVOX10", 0, "VOUT[PWM] - Level 1"},
                    DeviceCase{"LevelOneEq01", "eVOX10", 1, "COUT[DAC]"},
                    DeviceCase{"LevelTwoAdpcm", "eVOX85", 0, "VOUT[PWM] - Level 2"},
                    DeviceCase{"LevelTwoEq01", "eVOX42", 1, "COUT[DAC]"},
                    DeviceCase{"LevelTwoParameters", "eVOX85", 0, "COUT[DAC]"},
                    DeviceCase{"LevelTwoOneMegabyte", "eVOX341", 1, "VOUT[PWM] - Level 4"}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

// A WAV file gone before the compile makes qv7gen fail: the old DAT file is deleted too.
TEST_F(RealToolsTest, CompilerFailureDeletesDatFile) {
  compile_->MakeProject((root_ / "Stimmen ü").string(), 0, 2000);
  fs::remove(compile_->project.Item(1).path);
  WriteFileBytes(dat_, "old image");
  const CompileOutcome outcome = compile_->Run({"eVOX10", 0, "1", "COUT[DAC]"}, dat_);
  EXPECT_EQ(outcome.failedStep, CompileStep::kScriptCompiler);
  EXPECT_EQ(outcome.result, -3);
  EXPECT_FALSE(fs::exists(dat_));
  EXPECT_FALSE(fs::exists(SetupLogPath(dat_)));
}

// Without the device program file voxgen fails and leaves no image behind.
TEST_F(RealToolsTest, LinkerFailureLeavesNoImage) {
  compile_->MakeProject((root_ / "Stimmen ü").string(), 0, 2000);
  const fs::path deviceFolder = folder_ / "bin" / "1x1";
  fs::remove(deviceFolder);
  fs::create_directories(deviceFolder);
  fs::copy_file(fs::path(KIT_BIN_DIR) / "1x1" / "1x1.ini", deviceFolder / "1x1.ini");
  const CompileOutcome outcome = compile_->Run({"eVOX10", 0, "1", "COUT[DAC]"}, dat_);
  EXPECT_EQ(outcome.failedStep, CompileStep::kImageLinker);
  EXPECT_EQ(outcome.result, -4);
  EXPECT_FALSE(fs::exists(dat_));
  EXPECT_FALSE(fs::exists(Temp("shadow.dat")));
  EXPECT_NE(ReadFileBytes(Temp("VoxGen.log")).find("input file open error."), std::string::npos);
}

// A project larger than the device makes voxgen ask whether to truncate; with its console
// hidden it reads end of input, which counts as No: the compile fails instead of hanging.
TEST_F(RealToolsTest, ProjectOverDeviceSizeFailsWithoutWaitingForAnswer) {
  compile_->MakeProject((root_ / "Stimmen ü").string(), 0, 40000);
  const CompileOutcome outcome = compile_->Run({"eVOX10", 0, "1", "COUT[DAC]"}, dat_);
  EXPECT_EQ(outcome.failedStep, CompileStep::kImageLinker);
  EXPECT_NE(ReadFileBytes(Temp("VoxGen.log")).find("Voice Too Long"), std::string::npos);
  EXPECT_FALSE(fs::exists(dat_));
}

}  // namespace
}  // namespace kit
