// voxwriter with several writer boxes attached (one voxbox per socket): choosing a box by serial,
// refusing to guess, and listing the boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "prodlog/production_log.h"

namespace writer {
namespace {

using namespace testing_support;

class SeveralBoxes : public BoxTest {
 protected:
  void SetUp() override {
    BoxTest::SetUp();
    image_ = MakeImage("image.dat", PatternRom(4096, 16, 7));
  }
  void TearDown() override {
    second_.Stop();
    BoxTest::TearDown();
  }

  // Both boxes attached, BOX-A first; each box's extra options follow its serial.
  void StartBoth(std::vector<std::string> first_options = {"--chip", "_Nzz21"},
                 std::vector<std::string> second_options = {"--chip", "_Nzz21"}) {
    first_options.insert(first_options.end(), {"--serial", "BOX-A"});
    second_options.insert(second_options.end(), {"--serial", "BOX-B"});
    ASSERT_TRUE(first_.Start(first_options));
    ASSERT_TRUE(second_.Start(second_options));
    setenv("VOXBOX_SOCKET", (first_.SocketPath() + ":" + second_.SocketPath()).c_str(), 1);
  }

  static ToolRun Run(const std::vector<std::string>& arguments) {
    ToolRun run = RunVoxwriterProcess(arguments);
    EXPECT_FALSE(run.timed_out) << run.output;
    return run;
  }

  static std::vector<uint8_t> Chip(const voxbox::testing::VoxboxProcess& box) {
    return image_testing::ReadBytes(box.ChipFile());
  }

  static bool Blank(const std::vector<uint8_t>& chip) {
    return !chip.empty() &&
           std::all_of(chip.begin(), chip.end(), [](uint8_t b) { return b == 0xFF; });
  }

  voxbox::testing::VoxboxProcess& first_ = box_;
  voxbox::testing::VoxboxProcess second_;
  std::string image_;
};

bool Has(const ToolRun& run, const std::string& text) {
  return run.output.find(text) != std::string::npos;
}

// Catches a tool that works the first box instead of the one named.
TEST_F(SeveralBoxes, BoxOptionProgramsTheNamedBoxOnly) {
  StartBoth();
  const ToolRun run = Run({"--box", "box-b", "Program", image_});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_FALSE(Blank(Chip(second_)));
  EXPECT_TRUE(Blank(Chip(first_))) << "the other box's chip was written";
  EXPECT_EQ(Run({"--box", "BOX-B", "Verify", image_}).exit_code, 0);
}

// The console's production log: a line per run in the workbench's columns, with the box it
// opened, its firmware, the chip and its detection byte; a run that found no box is logged as
// none, not as a failed chip.
TEST_F(SeveralBoxes, ProductionLogHasALinePerRunWithTheBoxAndChipItFound) {
  StartBoth({"--chip", "_Nzz21"}, {"--chip", "none"});
  const std::string log = (std::filesystem::path(image_).parent_path() / "log.csv").string();
  EXPECT_EQ(Run({"--production-log", log, "--box", "box-a", "Program", image_}).exit_code, 0);
  EXPECT_EQ(Run({"--box", "BOX-B", "--production-log", log, "Blank"}).exit_code, -7);
  EXPECT_EQ(Run({"--production-log", log, "--box", "BOX-C", "Verify", image_}).exit_code, -4);
  const auto rows = prodlog::CsvRows(image_testing::ReadText(log));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].size(), 15u);
  EXPECT_EQ(rows[1][0].size(), 24u) << rows[1][0];
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 5, rows[1].begin() + 9),
            (std::vector<std::string>{"BOX-A", "01.10", "eVOX21", rows[1][8]}));
  EXPECT_EQ(rows[1][8].size(), 2u);
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 11, rows[1].end()),
            (std::vector<std::string>{"Program", "passed", "", image_}));
  EXPECT_EQ(rows[1][4], prodlog::OperatorName());
  EXPECT_EQ(rows[2][7], "none");
  EXPECT_EQ(rows[2][11], "Blank Check");
  EXPECT_EQ(rows[2][12], "empty socket");
  EXPECT_EQ(rows[3][12], "no box");
  EXPECT_NE(rows[3][13].find("BOX-C"), std::string::npos) << rows[3][13];
}

// Boxes started in their boot code: any run that reached a box would switch it to its
// application, and Boxes would then no longer show the boot code.
TEST_F(SeveralBoxes, WithoutBoxOptionOrWithAnUnknownSerialNoBoxIsTouched) {
  StartBoth({"--chip", "_Nzz21", "--start", "boot"}, {"--chip", "_Nzz21", "--start", "boot"});
  const struct {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"Program", image_},
       "     Several writer boxes are attached (BOX-A, BOX-B); name one with --box SERIAL.\n"},
      {{"Blank"},
       "     Several writer boxes are attached (BOX-A, BOX-B); name one with --box SERIAL.\n"},
      {{"--box", "BOX-C", "Program", image_},
       "     No writer box with serial number BOX-C is attached (attached: BOX-A, BOX-B).\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, -4) << run.output;
    EXPECT_TRUE(Has(run, "[01] _NzzWriter   connect Fail.\n" + c.reason)) << run.output;
  }
  const ToolRun listing = Run({"Boxes"});
  EXPECT_TRUE(Has(listing,
                  "Box BOX-A  boot code 81.00  chip not asked\n"
                  "Box BOX-B  boot code 81.00  chip not asked\n"))
      << listing.output;
  EXPECT_TRUE(Blank(Chip(first_)));
  EXPECT_TRUE(Blank(Chip(second_)));
}

// Catches a listing that leaves out a box, mixes their answers up, or writes to a chip.
TEST_F(SeveralBoxes, BoxesListsSerialFirmwareAndSeatedChipWithoutWriting) {
  StartBoth({"--chip", "_Nzz21"}, {"--chip", "none", "--app-version", "01.05"});
  ASSERT_EQ(Run({"--box", "BOX-A", "Program", image_}).exit_code, 0);
  const std::vector<uint8_t> programmed = Chip(first_);

  const ToolRun run = Run({"boxes"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Has(run,
                  "\nBox BOX-A  firmware 01.10  chip 00 eVOX21\n"
                  "Box BOX-B  firmware 01.05  chip none\n"))
      << run.output;
  EXPECT_EQ(Chip(first_), programmed);

  const ToolRun one = Run({"--box", "box-b", "Boxes"});
  EXPECT_EQ(one.exit_code, 0) << one.output;
  EXPECT_FALSE(Has(one, "BOX-A")) << one.output;
  EXPECT_TRUE(Has(one, "Box BOX-B  firmware 01.05  chip none\n")) << one.output;
}

// The form a program reads: the array alone (no banner), the same facts as the text form, and
// an empty array for a serial that names no box. Catches a JSON form that drifts from the text.
TEST_F(SeveralBoxes, JsonListingHoldsOnlyTheListWithTheSameFacts) {
  StartBoth({"--chip", "_Nzz21"}, {"--chip", "none", "--app-version", "01.05"});
  const ToolRun run = Run({"Boxes", "--json"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output,
            "[{\"serial\":\"BOX-A\",\"state\":\"ready\",\"firmware\":\"01.10\",\"chip\":"
            "\"eVOX21\",\"detection\":\"00\",\"holder\":\"\"},"
            "{\"serial\":\"BOX-B\",\"state\":\"ready\",\"firmware\":\"01.05\",\"chip\":"
            "\"none\",\"detection\":\"\",\"holder\":\"\"}]\n");

  const ToolRun unknown = Run({"--box", "BOX-C", "boxes", "--json"});
  EXPECT_EQ(unknown.exit_code, -4);
  EXPECT_EQ(unknown.output, "[]\n");
}

// Program's specified line shows the version bytes in decimal; its release line and Boxes show
// them as the release is named (hexadecimal). Catches either one mixing the two up.
TEST_F(SeveralBoxes, ProgramAndBoxesNameTheSameRelease) {
  StartBoth({"--chip", "_Nzz21", "--app-version", "01.0C"}, {"--chip", "_Nzz21"});
  const struct {
    const char* serial;
    const char* decimal;
    const char* release;
  } cases[] = {{"BOX-A", "[01.12]", "01.0C"}, {"BOX-B", "[01.16]", "01.10"}};
  for (const auto& c : cases) {
    const ToolRun program = Run({"--box", c.serial, "Program", image_});
    EXPECT_EQ(program.exit_code, 0) << program.output;
    EXPECT_TRUE(Has(program, std::string("     Fimware version is ") + c.decimal +
                                 ".\n     Firmware release " + c.release + ".\n"))
        << program.output;
    const ToolRun listing = Run({"--box", c.serial, "Boxes"});
    EXPECT_TRUE(Has(listing, std::string("Box ") + c.serial + "  firmware " + c.release + "  "))
        << listing.output;
  }
}

TEST_F(SeveralBoxes, BadBoxArgumentsAreParameterErrors) {
  StartBoth();
  const struct {
    std::vector<std::string> arguments;
    int code;
    std::string text;
  } cases[] = {
      {{"--box"}, -1, "--box needs the serial number of a writer box\n\n"},
      {{"--box", "", "Blank"}, -1, "--box needs the serial number of a writer box\n\n"},
      {{"Boxes", "extra"}, -1, "Argument number error\n\n"},
      {{"--box", "BOX-A"},
       -1,
       "  *  Usage: _NzzWriter.exe Func [input-file(for program & verify)]  *\n"},
      {{"--box", "BOX-A", "Blank", "_Nzz21", "x"}, -1, "Argument number error\n\n"},
      {{"--box", "BOX-C", "Boxes"}, -4, "No writer box with serial number BOX-C is attached"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, c.code) << run.output;
    EXPECT_TRUE(Has(run, c.text)) << run.output;
  }
}

TEST(NoBoxes, BoxesSaysSoAndFailsAsAConnection) {
  setenv("VOXBOX_SOCKET", "/nonexistent/a.sock:/nonexistent/b.sock", 1);
  const ToolRun run = RunVoxwriterProcess({"Boxes"});
  unsetenv("VOXBOX_SOCKET");
  EXPECT_EQ(run.exit_code, -4) << run.output;
  EXPECT_TRUE(Has(run, "No writer box attached.\n")) << run.output;
}

}  // namespace
}  // namespace writer
