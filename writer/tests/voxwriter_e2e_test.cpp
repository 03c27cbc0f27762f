// voxwriter against the box emulator: every function, the exit code of each path, faults in
// the middle of a transfer and hostile images.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "box_fixture.h"

namespace writer {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr size_t kImageSize = 4096;

class VoxwriterEndToEnd : public BoxTest {
 protected:
  std::string StandardImage(const std::string& name, uint8_t seed) {
    return MakeImage(name, PatternRom(kImageSize, 16, seed));
  }

  static ToolRun Run(const std::vector<std::string>& arguments,
                     const ToolRunOptions& options = {}) {
    ToolRun run = RunVoxwriterProcess(arguments, options);
    EXPECT_FALSE(run.timed_out) << run.output;
    return run;
  }
};

bool Has(const ToolRun& run, const std::string& text) {
  return run.output.find(text) != std::string::npos;
}

// Checks the exit code and one text of a run (evaluated once).
#define EXPECT_RUN(tool_run, code, text)                                                        \
  do {                                                                                          \
    const ToolRun& checked_run = (tool_run);                                                    \
    EXPECT_EQ(checked_run.exit_code, code) << checked_run.output;                               \
    EXPECT_TRUE(Has(checked_run, text)) << "missing: " << (text) << "\n" << checked_run.output; \
  } while (false)

TEST_F(VoxwriterEndToEnd, NoArgumentsShowTheUsageBox) {
  const ToolRun run = Run({});
  EXPECT_RUN(run, -1, "  *         Func:   Empty/Blank/Test/Program/Slave/Verify/Check     *\n");
  EXPECT_TRUE(Has(run,
                  "***********************************************************************\n\n"
                  "***********************************************************************\n"));
}

// Every parameter and image error ends before the box is touched.
TEST_F(VoxwriterEndToEnd, ParameterAndImageErrorsEndWithTheirCodes) {
  setenv("VOXBOX_SOCKET", (folder_ + "/no-box").c_str(), 1);
  std::vector<uint8_t> not_otp = ImageFileBytes(PatternRom(64, 16, 1), {});
  not_otp[0] = 'X';
  WriteFileBytes(folder_ + "/not_otp.dat", not_otp);
  std::vector<uint8_t> odd_region = ImageFileBytes(PatternRom(64, 16, 1), {16, 20});
  WriteFileBytes(folder_ + "/odd_region.dat", odd_region);
  std::vector<uint8_t> base_beyond = ImageFileBytes(PatternRom(64, 16, 1), {});
  base_beyond[6] = 0x00, base_beyond[7] = 0x40;
  WriteFileBytes(folder_ + "/base_beyond.dat", base_beyond);

  const struct {
    std::vector<std::string> arguments;
    int code;
    std::string text;
  } cases[] = {
      {{"Blank", "_Nzz21", "extra"}, -1, "Argument number error\n\n"},
      {{"Verify", "a", "b", "c"}, -1, "Argument number error\n\n"},
      {{"Frobnicate"}, -1, "Unknow function\n\n"},
      {{"Program"}, -3, "***\n\n"},
      {{"Verify", folder_ + "/missing.dat"}, -3, "***\n\n"},
      {{"Check", folder_ + "/not_otp.dat"}, -3, "Error Velmora OTP file !!\n\n"},
      {{"Program", folder_ + "/odd_region.dat"}, -3, "Error Velmora OTP file !!\n\n"},
      {{"Program", folder_ + "/base_beyond.dat"}, -3, "Error Velmora OTP file !!\n\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_RUN(run, c.code, c.text);
  }
}

// The image is opened for updating, so a read-only one is refused.
TEST_F(VoxwriterEndToEnd, ReadOnlyImageIsAnInputFileError) {
  const std::string image = StandardImage("read_only.dat", 1);
  chmod(image.c_str(), 0444);
  const ToolRun run = Run({"Program", image}, {60, true});
  EXPECT_EQ(run.exit_code, -3) << run.output;
}

TEST_F(VoxwriterEndToEnd, NoBoxIsAConnectionError) {
  setenv("VOXBOX_SOCKET", (folder_ + "/no-box").c_str(), 1);
  const ToolRun run = Run({"Blank"});
  EXPECT_RUN(run, -4, "[01] _NzzWriter   connect Fail.\n");
}

TEST_F(VoxwriterEndToEnd, WrongFirmwareMajorIsAConnectionError) {
  StartBox({"--chip", "_Nzz21", "--app-version", "02.00"});
  const ToolRun run = Run({"Blank"});
  EXPECT_RUN(run, -4, "     cannot get correct firmware version!\n");
}

TEST_F(VoxwriterEndToEnd, BoxAnsweringGarbageEchoesFailsTheLinkTest) {
  StartBox({"--chip", "_Nzz21", "--fault-bad-echo"});
  const ToolRun run = Run({"Blank"});
  EXPECT_RUN(run, -5, "[02] _NzzWriter operation Fail.\n");
}

// A box still in its boot code is switched to the application and the run goes on.
TEST_F(VoxwriterEndToEnd, BoxInBootCodeIsSwitchedToItsApplication) {
  StartBox({"--chip", "_Nzz21", "--start", "boot"});
  const ToolRun run = Run({"Blank"});
  EXPECT_RUN(run, 0, "     Fimware version is [01.16].\n");
}

TEST_F(VoxwriterEndToEnd, BlankCheckOfANewChipPasses) {
  StartBox({"--chip", "_Nzz21"});
  const ToolRun run = Run({"blank"});
  EXPECT_RUN(run, 0, "[03] IC Detector [   _Nzz2104   ] Succ.\n");
  EXPECT_TRUE(Has(run, "[01] _NzzWriter connect   Succ.\n[02] _NzzWriter operation Succ.\n"));
  EXPECT_TRUE(Has(run, "Address Counter = 00FFFF -> 00FFFF(hex) < Complete OK >.\n"));
  EXPECT_TRUE(Has(run, "for Blank-Check operation.\n"));
  EXPECT_TRUE(Has(run, "     End of operation [000000:00FFFF] at "));
  EXPECT_TRUE(Has(run, "     Pass Ratio = 100.000000. (0 Errors) \n"));
}

// Programming burns the image; later runs (one after a restart of the box) verify it, and a
// different image cannot be burnt over it.
TEST_F(VoxwriterEndToEnd, ProgrammedChipVerifiesInLaterRunsAndRefusesAnotherImage) {
  StartBox({"--chip", "_Nzz21"});
  const std::string first = StandardImage("first.dat", 1);
  const std::string second = StandardImage("second.dat", 2);
  ToolRun run = Run({"Program", first});
  EXPECT_RUN(run, 0, "     End of operation [000000:000FFF] at ");
  EXPECT_TRUE(Has(run, "for Write-Check operation.\n"));
  box_.Stop();
  StartBox({"--chip", "_Nzz21"});
  EXPECT_RUN(Run({"Verify", first}), 0, "Pass Ratio = 100.000000. (0 Errors)");
  EXPECT_RUN(Run({"Check", first, "_Nzz21"}), 0, "for Check-Verify operation.\n");
  EXPECT_RUN(Run({"Blank"}), -6, "<  End Error  >.\n");
  run = Run({"Program", second});
  EXPECT_RUN(run, -6, "for Write-Check operation.\n");
  EXPECT_FALSE(Has(run, "(0 Errors)")) << run.output;
}

// The slave marker at address 8 passes Verify and fails Check.
TEST_F(VoxwriterEndToEnd, SlaveMarkerIsAcceptedByVerifyAndRefusedByCheck) {
  StartBox({"--chip", "_Nzz21"});
  std::vector<uint8_t> rom = PatternRom(kImageSize, 16, 3);
  rom[8] = 0x00;
  const std::string image = MakeImage("slave.dat", rom);
  EXPECT_RUN(Run({"Slave", image}), 0, "for Slave-Check operation.\n");
  EXPECT_RUN(Run({"Verify", image}), 0, "(0 Errors)");
  EXPECT_RUN(Run({"Check", image}), -6, "(1 Errors)");
}

// Each write test turns the lowest set bit of the test area; Blank exempts the test area.
TEST_F(VoxwriterEndToEnd, WriteTestTurnsOneBitPerRun) {
  StartBox({"--chip", "_Nzz21"});
  ToolRun run = Run({"Test"});
  EXPECT_RUN(run, 0, "Test Area [6:7] = FFFFh <Read Out>\nTest Area [6:7] = FFFEh <Write In>\n");
  EXPECT_TRUE(Has(run, "     End of operation [000000:00FFFF] at "));
  run = Run({"Test"});
  EXPECT_RUN(run, 0, "Test Area [6:7] = FFFEh <Read Out>\nTest Area [6:7] = FFFCh <Write In>\n");
  EXPECT_RUN(Run({"Blank"}), 0, "(0 Errors)");
  EXPECT_RUN(Run({"Empty"}), -6, "(1 Errors)");
}

TEST_F(VoxwriterEndToEnd, WriteTestOnAnExhaustedTestAreaAbortsInPhaseOne) {
  StartBox({"--chip", "_Nzz21"});
  std::vector<uint8_t> rom = PatternRom(64, 16, 4);
  rom[6] = rom[7] = 0x00;
  EXPECT_RUN(Run({"Program", MakeImage("zero_test_area.dat", rom, {16, 32})}), 0, "(0 Errors)");
  const ToolRun run = Run({"Test"});
  EXPECT_RUN(run, -6, "\n[XX] Operation Aborted with Test Write Phase 1!\n");
  EXPECT_TRUE(Has(run, "(3 Errors)"));
}

TEST_F(VoxwriterEndToEnd, UnknownChipsAreDetectorErrors) {
  StartBox({"--chip", "none"});
  EXPECT_RUN(Run({"Blank"}), -7, "[??] Velmora OTP series auto detect error.\n");
  EXPECT_RUN(Run({"Blank", "_Nzz777"}), -7, "[??] Velmora OTP series auto detect error.\n");
}

// Catches a name from the command line that acts on the terminal or makes a line of its own:
// a DAT file and a chip name with a quote, line breaks and an escape are shown escaped.
TEST_F(VoxwriterEndToEnd, HostileNamesAreShownEscaped) {
  StartBox({"--chip", "_Nzz21"});
  const std::string image = StandardImage("say \"hi\"\r\nrm -rf ~\x1b[2J.dat", 5);
  const ToolRun run = Run({"Program", image, "eVOX\"\r\n\x1b]0;x\x07"});
  EXPECT_RUN(run, -7, "     Unknown chip name \"eVOX\"\\x0D\\x0A\\x1B]0;x\\x07\"; known names: ");
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\r'), std::string::npos) << run.output;
}

// Forcing a chip type must not burn an empty socket, a chip that says it is another type, or
// one that cannot say what it is (unless asked to): the run stops with the detection error
// before the first byte is written (the chip file is byte for byte what it was). A chip of the
// forced type is worked.
TEST_F(VoxwriterEndToEnd, ForcedChipTypeIsRefusedForAnEmptySocketOrAnotherChip) {
  const std::string image = StandardImage("forced.dat", 13);
  const std::string refused = "[??] Velmora OTP series auto detect error.\n";
  const struct {
    const char* name;
    std::string seated;
    std::string answered_byte;  // --fault-detection-byte, or empty for the chip's own
    std::vector<std::string> arguments;
    int code;
    std::string text;
  } cases[] = {
      {"empty socket, Program",
       "none",
       "",
       {"Program", image, "_Nzz21"},
       -7,
       refused + "     No chip answers in the socket.\n"},
      {"empty socket, Empty",
       "none",
       "",
       {"Empty", "_nzz42"},
       -7,
       refused + "     No chip answers in the socket.\n"},
      {"eVOX10 seated, eVOX21 forced",
       "_Nzz10",
       "",
       {"Program", image, "_Nzz21"},
       -7,
       refused + "     The socket holds [eVOX10], not [eVOX21].\n"},
      {"eVOX10 seated, eVOX21 forced, Test", "_Nzz10", "", {"Test", "_Nzz21"}, -7, refused},
      {"eVOX21 seated, eVOX21 forced",
       "_Nzz21",
       "",
       {"Program", image, "_Nzz21"},
       0,
       "[03] Force with  [_Nzz21]     .\n"},
      {"chip that cannot identify itself, named",
       "_Nzz21",
       "0x62",
       {"Program", image, "eVOX21"},
       -7,
       refused +
           "     The chip in the socket answers with detection byte 62, which is no chip this "
           "tool knows: it is not written as [eVOX21] (--force-unidentified writes it anyway).\n"},
      {"chip that cannot identify itself, Blank with a chip name",
       "_Nzz21",
       "0x62",
       {"Blank", "_Nzz21"},
       -7,
       "detection byte 62"},
      {"chip that cannot identify itself, written as asked",
       "_Nzz21",
       "0x62",
       {"--force-unidentified", "Program", image, "_Nzz21"},
       0,
       "[03] Force with  [_Nzz21]     .\n"},
      {"another family is refused even with the option",
       "_Nzz10",
       "",
       {"--force-unidentified", "Program", image, "_Nzz21"},
       -7,
       refused + "     The socket holds [eVOX10], not [eVOX21].\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> box_options = {"--chip", c.seated};
    if (!c.answered_byte.empty())
      box_options.insert(box_options.end(), {"--fault-detection-byte", c.answered_byte});
    StartBox(box_options);
    const std::vector<uint8_t> chip_before =
        c.seated == "none" ? std::vector<uint8_t>{} : image_testing::ReadBytes(box_.ChipFile());
    const ToolRun run = Run(c.arguments);
    EXPECT_RUN(run, c.code, c.text);
    if (c.code == -7) {
      EXPECT_FALSE(Has(run, "[03] ")) << run.output;
      if (c.seated != "none") {
        EXPECT_EQ(image_testing::ReadBytes(box_.ChipFile()), chip_before);
      }
    }
    box_.Stop();
    std::filesystem::remove(box_.ChipFile());
  }
}

TEST_F(VoxwriterEndToEnd, AutoDetectionFindsTheLargestChip) {
  StartBox({"--chip", "_Nzz341"});
  const ToolRun run = Run({"Empty"});
  EXPECT_RUN(run, 0, "[03] IC Detector [   _Nzz34112  ] Succ.\n");
  EXPECT_TRUE(Has(run, "     End of operation [000000:0FFFFF] at "));
}

TEST_F(VoxwriterEndToEnd, FailedChipCheckIsADetectorError) {
  // Identification fetches once; the check's fetch goes unanswered.
  StartBox({"--chip", "_Nzz21", "--fault-no-reply", "0x01@2"});
  const ToolRun run = Run({"Blank"});
  EXPECT_RUN(run, -7, "IC Test Fail\n");
  EXPECT_TRUE(Has(run, "[03] IC Detector [   _Nzz2104   ] Fail.\n"));
}

// A lost reply ends the run at once with the abort text; nothing waits forever.
TEST_F(VoxwriterEndToEnd, LostReplyMidTransferAbortsTheRun) {
  const std::string image = StandardImage("lost.dat", 5);
  const struct {
    std::string fault;
    std::vector<std::string> arguments;
  } cases[] = {
      {"0x15@40", {"Blank"}},
      {"0x16@20", {"Program", image}},
      {"0x15@30", {"Verify", image}},
  };
  for (const auto& c : cases) {
    StartBox({"--chip", "_Nzz21", "--fault-no-reply", c.fault});
    const ToolRun run = Run(c.arguments, {20, false});
    EXPECT_RUN(run, -6, "\n[XX] Operation Aborted with error!\n");
    EXPECT_TRUE(Has(run, "Pass Ratio = 0.000000.")) << run.output;
    box_.Stop();
  }
}

// The three closing lines of a run: elapsed whole milliseconds ("%f" of ms / 1000.0, so the
// last three digits are 0), the date on a line of its own followed by a line of five blanks,
// and the mismatches counted before an abort kept beside a pass ratio of 0.
TEST_F(VoxwriterEndToEnd, ClosingLinesShowMillisecondsDateLineAndErrorsCountedBeforeAnAbort) {
  // A chip already holding a pattern: a blank check counts every byte that is not 0xFF. The
  // reply to the 100th READ never comes, so the results of READs 1 to 98 are compared.
  const std::vector<uint8_t> programmed = PatternRom(0x10000, 16, 11);
  WriteFileBytes(folder_ + "/programmed.bin", programmed);
  constexpr size_t kComparedBeforeAbort = 98 * 48;
  const auto mismatches_before_abort =
      std::count_if(programmed.begin(), programmed.begin() + kComparedBeforeAbort,
                    [](uint8_t byte) { return byte != 0xFF; });
  const std::string image = StandardImage("closing.dat", 12);

  const struct {
    const char* name;
    std::vector<std::string> box_options;
    std::vector<std::string> arguments;
    int code;
    std::string phase, range, ratio, errors;
  } cases[] = {
      {"blank check passes",
       {"--chip", "_Nzz21"},
       {"Blank"},
       0,
       "Blank-Check",
       "00FFFF",
       "100\\.000000",
       "0"},
      {"program passes",
       {"--chip", "_Nzz21"},
       {"Program", image},
       0,
       "Write-Check",
       "000FFF",
       "100\\.000000",
       "0"},
      {"blank check aborted after mismatches",
       {"--chip", "_Nzz21", "--chip-file", folder_ + "/programmed.bin", "--fault-no-reply",
        "0x15@100"},
       {"Blank"},
       -6,
       "Blank-Check",
       "00FFFF",
       "0\\.000000",
       std::to_string(mismatches_before_abort)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartBox(c.box_options);
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, c.code) << run.output;
    const std::regex closing_lines(
        "\\[  \\] It takes about [0-9]+\\.[0-9]{3}000 seconds for " + c.phase +
        " operation\\.\n"
        "     End of operation \\[000000:" +
        c.range +
        "\\] at "
        "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n"
        "     \n"
        "     Pass Ratio = " +
        c.ratio + "\\. \\(" + c.errors + " Errors\\) \n\n$");
    EXPECT_TRUE(std::regex_search(run.output, closing_lines)) << run.output;
    box_.Stop();
  }
}

// A box that accepts the connection and never answers: the link test fails in overlapped mode,
// again in the blocking fallback, whose reads now end after their time-out instead of never.
TEST_F(VoxwriterEndToEnd, SilentBoxEndsTheRunInsteadOfHangingInBlockingMode) {
  StartBox({"--chip", "_Nzz21", "--fault-no-reply", "any"});
  const ToolRun run = Run({"Blank"}, {150, false});
  EXPECT_RUN(run, -5, "[02] _NzzWriter operation Fail.\n");
}

// Images longer than the chip are worked over the chip's range; beyond 16 MB they are refused.
TEST_F(VoxwriterEndToEnd, ImageSizeIsBoundedByChipAndAddressSpace) {
  StartBox({"--chip", "_Nzz21"});
  const std::string longer = MakeImage("longer.dat", PatternRom(70000, 16, 6));
  EXPECT_RUN(Run({"Program", longer}), 0, "     End of operation [000000:00FFFF] at ");
  const std::string huge = StandardImage("huge.dat", 7);
  fs::resize_file(huge, 0x1000000 + kTestImageBase + 1);
  EXPECT_RUN(Run({"Verify", huge}), -7, "[??] Input file greater then chip Size.\n");
}

// The kit's own chain: voxgen links a device program file and compiled sections into the image
// that the writer burns and verifies.
TEST_F(VoxwriterEndToEnd, ImageLinkedByVoxgenIsProgrammedAndVerified) {
  constexpr size_t kOffset = 0x400;
  std::vector<uint8_t> program_rom = PatternRom(kOffset, 16, 9);
  WriteFileBytes(folder_ + "/device.pgm", ImageFileBytes(program_rom, {16, 0x200, "_Nzz21"}));
  std::vector<uint8_t> sections(3000);
  for (size_t i = 0; i < sections.size(); ++i)
    sections[i] = static_cast<uint8_t>(i * 13 + 1);
  WriteFileBytes(folder_ + "/Script.qv7", sections);
  const std::string image = folder_ + "/linked.dat";
  const std::string script = "%OutFile@=\"" + image + "\"\n%RomSize@=\"010000\"\n%AddFile@=\"" +
                             folder_ + "/device.pgm\"\n%AddFile@=\"" + folder_ +
                             "/Script.qv7\"\n%SetParm@=\"[0003E0]=42\"\n%CheckSum@=\"Generate\"\n";
  WriteFileBytes(folder_ + "/result.lns", std::vector<uint8_t>(script.begin(), script.end()));
  const std::string command = std::string(KIT_BIN_DIR) + "/voxgen " + folder_ +
                              "/result.lns -w < /dev/null > " + folder_ + "/voxgen.out";
  ASSERT_EQ(std::system(command.c_str()), 0);

  StartBox({"--chip", "_Nzz21"});
  EXPECT_RUN(Run({"Program", image, "_Nzz21"}), 0, "     End of operation [000000:000FB7] at ");
  EXPECT_RUN(Run({"Check", image}), 0, "(0 Errors)");
}

// A header whose region lies outside the file or runs backwards still reads consistently.
TEST_F(VoxwriterEndToEnd, ImageWithAnOddRegionIsProgrammedAsItReads) {
  StartBox({"--chip", "_Nzz21"});
  const std::string image =
      MakeImage("odd.dat", PatternRom(512, 16, 8), {0x7FFFFF00, 0x100, "_Nzz21"});
  EXPECT_RUN(Run({"Program", image}), 0, "(0 Errors)");
}

}  // namespace
}  // namespace writer
