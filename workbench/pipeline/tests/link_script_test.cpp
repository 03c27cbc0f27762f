/*
 * Checks the link script that WriteLinkScript leaves in temp/result.lns for voxgen, and the code
 * it returns for each kind of bad input. Selection, device data and Offset are varied one at a
 * time through the fixture. Success is judged by the script's text; refused input must give its
 * own negative code, and the tests that look for the script afterwards expect none.
 */
#include "testing/pipeline_fixture.h"

namespace workbench {
namespace {

using namespace workbench::testing;

class LinkScriptTest : public PipelineTest {
 protected:
  std::string Script() const { return ReadFileBytes(Temp("result.lns")); }
};

// The whole script for device section Z4 with "COUT[DAC]", Offset 600 and ADPCM, pack 1.
TEST_F(LinkScriptTest, WritesExactLinesWithParametersBelowOffset) {
  // The quotes inside the name go into the script as they are, without escaping.
  const std::string dat = root_.string() + "/Ausgabe \"neu\" ö.dat";
  ASSERT_EQ(pipeline_.WriteLinkScript({"VX085", 0, "1", "COUT[DAC]"}, dat), 0);

  const std::string s = Folder();
  // The order of the lines is part of what is checked. The ROM size is the device's 128000 bytes
  // in hex, 01F400.
  std::string expected = "%DupFile@=\"" + s + "temp/shadow.dat\"\r\n" + "%OutFile@=\"" + dat +
                         "\"\r\n" + "%RomSize@=\"01F400\"\r\n" + "%AddFile@=\"" + s +
                         "bin/4x1/Z421.pgm\"\r\n" + "%AddFile@=\"" + s + "temp/Script.qv7\"\r\n" +
                         "%SetParm@=\"[0005e0]=CC\"\r\n" + "%SetParm@=\"[0005e1]=FF\"\r\n";
  // The parameter table is the 32 bytes just below the Offset: 0x600 - 0x20 = 0x5e0. The first two
  // are in the text above, and this loop adds the other 30, up to 0x5ff.
  for (int address = 0x5e2; address <= 0x5ff; ++address) {
    char line[64];
    // Addresses use lower-case hex, unlike the ROM size. "%%" prints the single percent sign that
    // starts a script line.
    std::snprintf(line, sizeof line, "%%SetParm@=\"[%06x]=FF\"\r\n", address);
    expected += line;
  }
  expected += "%CheckSum@=\"Generate\"\r\n";
  EXPECT_EQ(Script(), expected);
}

TEST_F(LinkScriptTest, CompressionAndPackNameTheDeviceProgramFile) {
  ASSERT_EQ(pipeline_.WriteLinkScript({"VX010", 1, "5", "VOUT[PWM] - Level 1"}, "/x.dat"), 0);
  // VX010 with compression index 1 and pack 5 gives 1x5/Z175, where VX085 with index 0 and pack 1
  // gave 4x1/Z421 above.
  EXPECT_NE(Script().find("%AddFile@=\"" + Folder() + "bin/1x5/Z175.pgm\"\r\n"), std::string::npos);
}

struct RomSizeCase {
  std::string size;
  std::string text;
};

class LinkScriptRomSizeTest : public LinkScriptTest,
                              public ::testing::WithParamInterface<RomSizeCase> {};

TEST_P(LinkScriptRomSizeTest, RomSizeIsUpperHexOfAtLeastSixDigits) {
  SetDeviceSize("Z4", GetParam().size);
  ASSERT_EQ(pipeline_.WriteLinkScript({"VX085", 0, "1", "COUT[DAC]"}, "/x.dat"), 0);
  EXPECT_NE(Script().find("%RomSize@=\"" + GetParam().text + "\"\r\n"), std::string::npos);
}

// Six digits are a minimum, not a limit: 16777216 is 1000000 in hex and keeps all seven. The
// catalogue may give the size in decimal or with a 0x prefix.
INSTANTIATE_TEST_SUITE_P(Sizes, LinkScriptRomSizeTest,
                         ::testing::Values(RomSizeCase{"128000", "01F400"},
                                           RomSizeCase{"16777216", "1000000"},
                                           RomSizeCase{"0xABCDE", "0ABCDE"},
                                           RomSizeCase{"0", "000000"}),
                         [](const auto& info) { return info.param.text; });

// Each missing piece of device data must fail the step with its own code and run nothing.
TEST_F(LinkScriptTest, MissingDeviceDataFailsWithItsCode) {
  const CompileSelection good = {"VX085", 0, "1", "COUT[DAC]"};
  CompileSelection selection = good;
  selection.device_symbol = "unknown";
  EXPECT_EQ(pipeline_.WriteLinkScript(selection, "/x.dat"), -1);
  // Going back to the good selection each time leaves a single fault per call, so each code has
  // one possible cause.
  selection = good;
  selection.compression_index = 2;
  EXPECT_EQ(pipeline_.WriteLinkScript(selection, "/x.dat"), -2);
  selection = good;
  selection.pack_number = "";
  EXPECT_EQ(pipeline_.WriteLinkScript(selection, "/x.dat"), -3);
  // Comes last because it changes the device data itself, which would affect the calls above.
  SetDeviceSize("Z4", "-1");
  EXPECT_EQ(pipeline_.WriteLinkScript(good, "/x.dat"), -6);
  EXPECT_FALSE(std::filesystem::exists(Temp("result.lns")));
}

// An Offset that would place the parameter bytes before ROM address 0 must not reach the linker.
TEST_F(LinkScriptTest, OffsetBelowParameterTableIsRefused) {
  // Empty, two values below 0x20, a character that is no hex digit, a prefix that is not accepted,
  // and a number of nine digits.
  for (const char* offset : {"", "0", "1F", "60G", "0x600", "123456789"}) {
    SetOffset(offset);
    EXPECT_EQ(pipeline_.WriteLinkScript({"VX085", 0, "1", "COUT[DAC]"}, "/x.dat"), -7) << offset;
  }
  // The smallest Offset that works: 0x20 - 0x20 puts the first parameter byte exactly at address
  // 0.
  SetOffset("20");
  EXPECT_EQ(pipeline_.WriteLinkScript({"VX085", 0, "1", "COUT[DAC]"}, "/x.dat"), 0);
  EXPECT_NE(Script().find("[000000]=CC"), std::string::npos);
}

// A line break in the DAT path would let the path add its own link-script lines.
TEST_F(LinkScriptTest, PathWithLineBreakIsRefused) {
  EXPECT_EQ(pipeline_.WriteLinkScript({"VX085", 0, "1", "COUT[DAC]"},
                                      "/x.dat\"\r\n%OutFile@=\"/etc/evil"),
            -8);
  EXPECT_FALSE(std::filesystem::exists(Temp("result.lns")));
}

TEST_F(LinkScriptTest, UnwritableScriptFails) {
  // Without its folder the script cannot be created, although the selection is valid.
  std::filesystem::remove_all(folder_ / "temp");
  EXPECT_EQ(pipeline_.WriteLinkScript({"VX085", 0, "1", "COUT[DAC]"}, "/x.dat"), -5);
}

}  // namespace
}  // namespace workbench
