// Compiles through the kit's real qv7gen, voxgen and voxchk.
#include <unistd.h>

#include "testing/pipeline_fixture.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

class RealToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    folder_ = root_ / "Kit \"Ä\" Ordner";
    if (!MakeRealProgramFolder(root_, folder_))
      GTEST_SKIP() << "the kit's tools and data are not built";
    compile_ = std::make_unique<RealCompile>(folder_.string() + "/");
    fs::create_directories(root_ / "Stimmen ü");
    dat_ = (root_ / "Ausgabe \"1\" é.dat").string();
  }

  std::string Temp(const std::string& name) const { return (folder_ / "temp" / name).string(); }

  workbench::testing::ScratchFolder scratch_;

  fs::path root_;
  fs::path folder_;
  std::unique_ptr<RealCompile> compile_;
  std::string dat_;
};

struct DeviceCase {
  std::string name;
  std::string symbol;
  int compression_index;
  std::string voice_output;
};

class RealCompileTest : public RealToolsTest, public ::testing::WithParamInterface<DeviceCase> {};

// A successful compile leaves an image that voxchk verifies, the duplicate beside it in temp/,
// and a setup log whose checksum is the checker's and which ends with the voice table.
TEST_P(RealCompileTest, CompiledImageVerifiesAndLogEndsWithTable) {
  const DeviceCase& device = GetParam();
  compile_->MakeProject((root_ / "Stimmen ü").string(), device.compression_index, 3000);
  const CompileSelection selection = {device.symbol, device.compression_index, "1",
                                      device.voice_output};
  const CompileOutcome outcome = compile_->Run(selection, dat_);
  ASSERT_EQ(outcome.result, 0) << "failed step " << static_cast<int>(outcome.failed_step) << "\n"
                               << ReadFileBytes(Temp("VoxGen.log"));

  EXPECT_EQ(ReadFileBytes(dat_), ReadFileBytes(Temp("shadow.dat")));
  const std::string section = compile_->settings.devices.DeviceSectionOf(device.symbol);
  char size[16];
  std::snprintf(size, sizeof size, "%06X", compile_->settings.devices.DeviceSizeOf(section));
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
    ::testing::Values(DeviceCase{"LevelOneAdpcm", "eVOX10", 0, "VOUT[PWM] - Level 1"},
                      DeviceCase{"LevelOneEq01", "eVOX10", 1, "COUT[DAC]"},
                      DeviceCase{"LevelTwoAdpcm", "eVOX85", 0, "VOUT[PWM] - Level 2"},
                      DeviceCase{"LevelTwoEq01", "eVOX42", 1, "COUT[DAC]"},
                      DeviceCase{"LevelTwoParameters", "eVOX85", 0, "COUT[DAC]"},
                      DeviceCase{"LevelTwoOneMegabyte", "eVOX341", 1, "VOUT[PWM] - Level 4"}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

// A WAV file gone before the compile makes qv7gen fail: the old DAT file is deleted too.
TEST_F(RealToolsTest, CompilerFailureDeletesDatFile) {
  compile_->MakeProject((root_ / "Stimmen ü").string(), 0, 2000);
  fs::remove(compile_->project.Item(1).path);
  WriteFileBytes(dat_, "old image");
  const CompileOutcome outcome = compile_->Run({"eVOX10", 0, "1", "COUT[DAC]"}, dat_);
  EXPECT_EQ(outcome.failed_step, CompileStep::kScriptCompiler);
  EXPECT_EQ(outcome.result, -3);
  EXPECT_FALSE(fs::exists(dat_));
  EXPECT_FALSE(fs::exists(SetupLogPath(dat_)));
}

// Without the device program file voxgen fails and leaves no image behind.
TEST_F(RealToolsTest, LinkerFailureLeavesNoImage) {
  compile_->MakeProject((root_ / "Stimmen ü").string(), 0, 2000);
  const fs::path device_folder = folder_ / "bin" / "1x1";
  fs::remove(device_folder);
  fs::create_directories(device_folder);
  fs::copy_file(fs::path(KIT_BIN_DIR) / "1x1" / "1x1.ini", device_folder / "1x1.ini");
  const CompileOutcome outcome = compile_->Run({"eVOX10", 0, "1", "COUT[DAC]"}, dat_);
  EXPECT_EQ(outcome.failed_step, CompileStep::kImageLinker);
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
  EXPECT_EQ(outcome.failed_step, CompileStep::kImageLinker);
  EXPECT_NE(ReadFileBytes(Temp("VoxGen.log")).find("Voice Too Long"), std::string::npos);
  EXPECT_FALSE(fs::exists(dat_));
}

}  // namespace
}  // namespace workbench
