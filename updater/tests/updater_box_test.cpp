// The updater's steps against the box emulator, through the real writer link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
  void SetUp() override { testing::InstallKitCipherKey(); }

  std::string FirmwareFile() const { return voxbox_.Folder() + "/firmware.bin"; }

  void StartBox(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--chip", "none", "--firmware-file", FirmwareFile()});
    ASSERT_TRUE(voxbox_.Start(arguments));
  }

  int Run(std::vector<std::string_view> words) {
    console_ = testing::RecordingConsole();
    LinkBoxPort box;
    RunEnvironment environment{box, console_, CarriedFirmware(), "Update"};
    return RunUpdater(ParseArguments(words), environment);
  }

  std::vector<std::uint8_t> FirmwareArea() const {
    std::ifstream file(FirmwareFile(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
  }

  static std::vector<std::uint8_t> CarriedPlain() {
    std::vector<std::uint8_t> plain;
    for (std::size_t offset = 0; offset < kFirmwareSize; offset += kRecordSize) {
      const FirmwareRecord record = DecipherRecord(CarriedFirmware(), offset);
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

}  // namespace
}  // namespace updater
