// The updater's steps against the box emulator, through the real writer link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fake_box.h"
#include "link_box_port.h"
#include "test_firmware.h"
#include "update_run.h"
#include "voxbox/voxbox_process.h"

namespace updater {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class UpdaterBoxTest : public ::testing::Test {
 protected:
  std::string FirmwareFile() const { return voxbox_.Folder() + "/firmware.bin"; }

  void StartBox(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--chip", "none", "--firmware-file", FirmwareFile()});
    ASSERT_TRUE(voxbox_.Start(arguments));
  }

  int Run(std::vector<std::string_view> words) {
    console_ = testing::RecordingConsole();
    LinkBoxPort box;
    RunEnvironment environment{box, console_, CarriedFirmware(), "Update"};
    environment.prepare_cipher = [](cipher::CipherContext& context, std::string&) {
      context = testing::KitCipherContext();
      return true;
    };
    return RunUpdater(ParseArguments(words), environment);
  }

  std::vector<std::uint8_t> FirmwareArea() const {
    std::ifstream file(FirmwareFile(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
  }

  static std::vector<std::uint8_t> CarriedPlain() {
    std::vector<std::uint8_t> plain;
    for (std::size_t offset = 0; offset < kFirmwareSize; offset += kRecordSize) {
      const FirmwareRecord record =
          DecipherRecord(testing::KitCipherContext(), CarriedFirmware(), offset);
      plain.insert(plain.end(), record.begin(), record.end());
    }
    return plain;
  }

  voxbox::testing::VoxboxProcess voxbox_;
  testing::RecordingConsole console_;
};

struct BoxCase {
  const char* name;
  std::vector<std::string> box_options;
  std::vector<std::string_view> words;
  int exit_code;
  const char* text;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class BoxOutcomeTest : public UpdaterBoxTest, public ::testing::WithParamInterface<BoxCase> {};

// Catches a wrong comparison with the carried release and wrong codes for mute or absent boxes.
TEST_P(BoxOutcomeTest, EndsWithTheCodeAndTextOfWhatTheBoxDid) {
  StartBox(GetParam().box_options);
  EXPECT_EQ(Run(GetParam().words), GetParam().exit_code);
  EXPECT_THAT(console_.printed, HasSubstr(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxOutcomeTest,
    ::testing::Values(
        BoxCase{"Current",
                {"--app-version", "01.10"},
                {"version", "nonwait"},
                0,
                "[  ] On-Board Version is V01.10,Update Version is V01.10 .\n"},
        BoxCase{"Older",
                {"--app-version", "01.05"},
                {"version", "nonwait"},
                -7,
                "[  ] On-Board Version is V01.05,Update Version is V01.10 .\n"},
        BoxCase{"Newer",
                {"--app-version", "02.00"},
                {"version", "nonwait"},
                -8,
                "[  ] On-Board Version is V02.00,Update Version is V01.10 .\n"},
        BoxCase{"ApplicationGivesNoVersion",
                {"--fault-no-reply", "app:0x80"},
                {"version", "nonwait"},
                -6,
                "[  ] Cannot detect current version.\n"},
        BoxCase{"BootCodeGivesNoVersion",
                {"--fault-no-reply", "boot:0x80"},
                {"update", "nonwait"},
                -4,
                "[  ] USB Writer boot code check     Fail.\n"},
        BoxCase{"NoBox",
                {"--fault-refuse-opens", "1000"},
                {"version", "nonwait"},
                -4,
                "[  ] USB Writer   connect Fail.\n"},
        // Without the stop after silent records this waits out 1526 records of 500 ms.
        BoxCase{"BoxGoneDuringDownload",
                {"--fault-no-reply", "boot:0x82@10"},
                {"update", "nonwait"},
                -9,
                "     Firmware download fail.\n"}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

// After an update the box runs the carried release, and a writer tool finds its application
// again: the next version check passes and the link test and version query work as usual.
TEST_F(UpdaterBoxTest, UpdatedBoxRunsTheCarriedReleaseAndServesTheWriterAgain) {
  StartBox({"--app-version", "01.05"});
  ASSERT_EQ(Run({"update", "nonwait"}), 0) << console_.printed;
  EXPECT_THAT(console_.printed, HasSubstr("     Firmware download succ.\n"));
  EXPECT_EQ(FirmwareArea(), CarriedPlain());

  EXPECT_EQ(Run({"version", "nonwait"}), 0) << console_.printed;

  hidlink::WriterLink link;
  ASSERT_TRUE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                  hidlink::kWantedInputBuffers, 0, false));
  EXPECT_TRUE(box::LinkTest(link));
  const box::FirmwareVersion version = box::GetVersion(link);
  EXPECT_EQ(version.major, kReleaseMajor);
  EXPECT_EQ(version.minor, kReleaseMinor);
}

// A record that reads back wrong fails the download, but every later record is still sent.
TEST_F(UpdaterBoxTest, RecordReadingBackWrongFailsAfterTheWholeDownload) {
  StartBox({"--app-version", "01.05", "--fault-bad-record", "0x4000"});
  EXPECT_EQ(Run({"update", "nonwait"}), -9);
  EXPECT_THAT(console_.printed, HasSubstr("     Firmware download fail.\n"));
  const std::vector<std::uint8_t> plain = CarriedPlain();
  const std::vector<std::uint8_t> area = FirmwareArea();
  ASSERT_EQ(area.size(), plain.size());
  const auto bad = static_cast<std::ptrdiff_t>(0x4000 - kFirmwareBase);
  EXPECT_NE(area[static_cast<std::size_t>(bad)], plain[static_cast<std::size_t>(bad)]);
  EXPECT_TRUE(std::equal(area.begin() + bad + 1, area.end(), plain.begin() + bad + 1));
}

// A box whose application does not come back is repaired even by a version check.
TEST_F(UpdaterBoxTest, BoxNotReopenedAfterRunApplicationIsUpdatedWithoutAsking) {
  StartBox({"--app-version", "01.05", "--fault-broken-app"});
  EXPECT_EQ(Run({"version", "nonwait"}), 0) << console_.printed;
  EXPECT_THAT(console_.printed, Not(HasSubstr("On-Board Version")));
  EXPECT_EQ(FirmwareArea(), CarriedPlain());
}

// What `voxwriter Boxes` lists (the boxes of VOXBOX_SOCKET), as a program looking at the box
// would see it right after the update.
std::string BoxesListing() {
  std::string listing;
  FILE* output = popen(VOXWRITER_PROGRAM " Boxes 2>&1", "r");
  if (output == nullptr)
    return listing;
  char buffer[512];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
    listing.append(buffer, got);
  pclose(output);
  return listing;
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct OfferCase {
  const char* name;
  std::vector<std::string_view> words;
  std::deque<char> answers;
  int exit_code;
  std::vector<std::string> texts;  // printed, each somewhere
  bool updated;
  std::string listing;  // the box's line in `voxwriter Boxes` right after
};

void PrintTo(const OfferCase& c, std::ostream* out) { *out << c.name; }

class FirmwareOfferTest : public UpdaterBoxTest, public ::testing::WithParamInterface<OfferCase> {};

// Catches a question that does not say which box and which releases, a decline that touches the
// box or reads as a failure, an update without its percentage, and a box left in its boot code
// (where Boxes shows the boot code until some writer run switches it).
TEST_P(FirmwareOfferTest, DeclinedLeavesTheBoxAloneAcceptedShowsTheNewReleaseAtOnce) {
  const OfferCase& c = GetParam();
  const std::string chip_file = voxbox_.ChipFile();
  ASSERT_TRUE(voxbox_.Start({"--app-version", "01.05", "--serial", "BOX-U", "--chip", "_Nzz21",
                             "--firmware-file", FirmwareFile()}));
  const std::vector<std::uint8_t> chip_before = FileBytes(chip_file);
  const std::vector<std::uint8_t> firmware_before = FirmwareArea();
  ASSERT_FALSE(chip_before.empty());

  console_ = testing::RecordingConsole();
  console_.answers = c.answers;
  {
    // The port holds the box until it goes, as the program does until it ends.
    LinkBoxPort box;
    RunEnvironment environment{box, console_, CarriedFirmware(), "Update"};
    environment.prepare_cipher = [](cipher::CipherContext& context, std::string&) {
      context = testing::KitCipherContext();
      return true;
    };
    environment.console_percent = true;
    EXPECT_EQ(RunUpdater(ParseArguments(c.words), environment), c.exit_code) << console_.printed;
  }
  for (const std::string& text : c.texts)
    EXPECT_THAT(console_.printed, HasSubstr(text));
  EXPECT_THAT(console_.printed, Not(HasSubstr("Fail")));
  EXPECT_EQ(FileBytes(chip_file), chip_before) << "the chip was written";
  if (c.updated)
    EXPECT_EQ(FirmwareArea(), CarriedPlain());
  else
    EXPECT_EQ(FirmwareArea(), firmware_before) << "a declined update changed the box";
  EXPECT_THAT(BoxesListing(), HasSubstr(c.listing));
}

const std::string kPercentages = "]   2%\r     Updating[.";
const std::string kQuestion =
    "     Writer box BOX-U runs firmware V01.05; this Update carries V01.10.\n"
    "     Are you went to continue ? (yY/others)";
const std::string kNewApplication =
    "     Firmware download succ.\n"
    "     Writer box BOX-U runs its new application, release 01.10.\n";

INSTANTIATE_TEST_SUITE_P(
    Answers, FirmwareOfferTest,
    ::testing::Values(
        OfferCase{"Declined",
                  {"nonwait"},
                  {'n'},
                  -5,
                  {"[  ] On-Board Version is V01.05,Update Version is V01.10 .\n" + kQuestion,
                   kQuestion + "\n     User Abort!!\n" +
                       "     Not updated: writer box BOX-U keeps its firmware V01.05.\n"},
                  false,
                  "Box BOX-U  firmware 01.05  chip 00 eVOX21\n"},
        OfferCase{"Accepted",
                  {"nonwait"},
                  {'y'},
                  0,
                  {kQuestion, kPercentages, "]  50%", "] 100%", kNewApplication},
                  true,
                  "Box BOX-U  firmware 01.10  chip 00 eVOX21\n"},
        OfferCase{"UpdateMode",
                  {"update", "nonwait"},
                  {},
                  0,
                  {kPercentages, "] 100%", kNewApplication},
                  true,
                  "Box BOX-U  firmware 01.10  chip 00 eVOX21\n"}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

}  // namespace
}  // namespace updater
