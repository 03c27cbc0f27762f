// voxbox's command line: what it accepts and what it refuses.
#include "box_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using voxbox::BoxOptions;
using voxbox::Mode;

// A complete command line that is accepted as it stands. Tests append to it, so a refusal comes
// from what they added and not from a missing required option.
std::vector<std::string> Required() {
  return {"--socket", "/tmp/s", "--chip", "_Nzz42", "--chip-file", "/tmp/c"};
}

// One faulty addition to the required arguments; `name` becomes the last part of the test's name.
struct BadCase {
  const char* name;
  std::vector<std::string> extra;
};

class RefusedCommandLine : public ::testing::TestWithParam<BadCase> {};

// Checks the message as well as the result, because main prints that text to explain the refusal.
TEST_P(RefusedCommandLine, GivesAnErrorInsteadOfAGuess) {
  std::vector<std::string> arguments = Required();
  arguments.insert(arguments.end(), GetParam().extra.begin(), GetParam().extra.end());
  BoxOptions options;
  std::string error;
  EXPECT_FALSE(voxbox::ParseOptions(arguments, options, error));
  EXPECT_FALSE(error.empty());
}

// Several cases sit just past a limit: a queue of 0, a fault code of 0x100 where one byte ends at
// 0xFF, and an occurrence of 0 where counting starts at 1. Others leave out a needed part, such as
// the delay of a stall or the colon of a USB ID. The lambda names each test after its case, so
// names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    ::testing::Values(BadCase{"UnknownOption", {"--colour", "red"}},
                      BadCase{"MissingValue", {"--queue"}}, BadCase{"QueueZero", {"--queue", "0"}},
                      BadCase{"NegativeTiming", {"--report-us", "-1"}},
                      BadCase{"VersionWithoutDot", {"--app-version", "0110"}},
                      BadCase{"VersionTooLarge", {"--app-version", "100.10"}},
                      BadCase{"FaultCodeTooLarge", {"--fault-no-reply", "0x100"}},
                      BadCase{"FaultFromZero", {"--fault-no-reply", "0x80@0"}},
                      BadCase{"StallWithoutDelay", {"--fault-stall", "0x15"}},
                      BadCase{"BufferListGarbage", {"--fault-refuse-buffers", "64,x"}},
                      BadCase{"StartNeither", {"--start", "both"}},
                      BadCase{"UsbIdWithoutColon", {"--usb-id", "04D8"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One bus and one only; a refused buffer count is the host kernel's business on a uhid box.
TEST(CommandLine, TakesASocketOrUhidButNotBoth) {
  const struct {
    std::vector<std::string> arguments;
    bool accepted;
  } cases[] = {
      {{"--uhid", "--chip", "_Nzz42", "--chip-file", "/tmp/c"}, true},
      {{"--uhid", "--socket", "/tmp/s", "--chip", "none"}, false},
      {{"--chip", "none"}, false},
      {{"--uhid", "--chip", "none", "--fault-refuse-buffers", "64"}, false},
      {{"--uhid", "--chip", "none", "--fault-refuse-opens", "1", "--fault-broken-app"}, true},
  };
  for (const auto& c : cases) {
    BoxOptions options;
    std::string error;
    EXPECT_EQ(voxbox::ParseOptions(c.arguments, options, error), c.accepted)
        << c.arguments[0] << " " << c.arguments[1] << ": " << error;
  }
  BoxOptions first;
  BoxOptions second;
  std::string error;
  ASSERT_TRUE(
      voxbox::ParseOptions({"--uhid", "--chip", "_Nzz42", "--chip-file", "/tmp/a"}, first, error));
  ASSERT_TRUE(
      voxbox::ParseOptions({"--uhid", "--chip", "_Nzz42", "--chip-file", "/tmp/b"}, second, error));
  EXPECT_TRUE(first.uhid);
  EXPECT_NE(first.serial, second.serial) << "two uhid boxes would share a serial number";
}

// A chip file is required only when there is a chip: leaving it out fails with a real chip code
// and passes with "none".
TEST(CommandLine, RequiresSocketChipAndChipFile) {
  BoxOptions options;
  std::string error;
  EXPECT_FALSE(voxbox::ParseOptions({"--socket", "/tmp/s", "--chip", "_Nzz42"}, options, error));
  // A fresh object, so nothing set by the refused parse above can affect this one.
  BoxOptions empty_socket;
  EXPECT_TRUE(voxbox::ParseOptions({"--socket", "/tmp/s", "--chip", "none"}, empty_socket, error));
}

TEST(CommandLine, ReadsEveryOptionAndFault) {
  std::vector<std::string> arguments = Required();
  arguments.insert(arguments.end(), {"--app-version",
                                     "01.05",
                                     "--boot-version",
                                     "82.01",
                                     "--start",
                                     "boot",
                                     "--report-us",
                                     "0",
                                     "--queue",
                                     "8",
                                     "--usb-id",
                                     "1234:ABCD",
                                     "--fault-no-reply",
                                     "app:0x80@2",
                                     "--fault-stall",
                                     "boot:any=250",
                                     "--fault-bad-echo",
                                     "--fault-refuse-buffers",
                                     "64,32",
                                     "--fault-refuse-opens",
                                     "2",
                                     "--fault-broken-app",
                                     "--fault-bad-record",
                                     "0x2010",
                                     "--fault-detection-byte",
                                     "0x62",
                                     "--fault-unplug",
                                     "boot:0x82@3"});
  BoxOptions options;
  std::string error;
  ASSERT_TRUE(voxbox::ParseOptions(arguments, options, error)) << error;
  EXPECT_EQ(options.app_version.major, 0x01);
  EXPECT_EQ(options.app_version.minor, 0x05);
  EXPECT_EQ(options.boot_version.major, 0x82);
  EXPECT_EQ(options.start_mode, Mode::kBootCode);
  EXPECT_EQ(options.queue, 8);
  EXPECT_EQ(options.product_id, 0xABCD);
  ASSERT_EQ(options.faults.no_reply.size(), 1u);
  EXPECT_EQ(options.faults.no_reply[0].code, 0x80);
  EXPECT_EQ(options.faults.no_reply[0].from, 2);
  ASSERT_EQ(options.faults.stalls.size(), 1u);
  EXPECT_EQ(options.faults.stalls[0].match.code, -1);
  EXPECT_EQ(options.faults.stalls[0].delay_ms, 250);
  EXPECT_TRUE(options.faults.bad_echo);
  EXPECT_EQ(options.faults.refused_buffers, (std::vector<unsigned>{64, 32}));
  EXPECT_EQ(options.faults.refuse_opens, 2);
  EXPECT_TRUE(options.faults.broken_application);
  EXPECT_EQ(options.faults.bad_records, (std::vector<std::uint32_t>{0x2010}));
  EXPECT_EQ(options.faults.detection_byte, std::optional<std::uint8_t>{0x62});
  ASSERT_EQ(options.faults.unplug.size(), 1u);
  EXPECT_EQ(options.faults.unplug[0].code, 0x82);
  EXPECT_EQ(options.faults.unplug[0].from, 3);
  EXPECT_EQ(options.faults.unplug[0].mode, std::optional<Mode>{Mode::kBootCode});
}

// Catches a serial a host could not print or type back, and boxes on two sockets that would
// share the default serial.
TEST(CommandLine, SerialIsPrintableTextOrDerivedFromTheSocket) {
  // Lengths 64 and 65 mark both sides of the upper limit, and the empty string the lower one. The
  // space and the tab show that neither may occur inside a serial.
  const struct {
    std::string serial;
    bool accepted;
  } cases[] = {{"BOX-7", true},      {std::string(64, 'S'), true},
               {"", false},          {std::string(65, 'S'), false},
               {"two words", false}, {"tab\there", false}};
  for (const auto& c : cases) {
    std::vector<std::string> arguments = Required();
    arguments.insert(arguments.end(), {"--serial", c.serial});
    BoxOptions options;
    std::string error;
    EXPECT_EQ(voxbox::ParseOptions(arguments, options, error), c.accepted) << c.serial;
    // The field is compared only after an accepted parse; a refused one promises nothing about the
    // options.
    if (c.accepted) {
      EXPECT_EQ(options.serial, c.serial);
    }
  }
  // No --serial is given here and only the socket paths differ, so the two serials can differ only
  // through the path.
  BoxOptions first;
  BoxOptions second;
  std::string error;
  ASSERT_TRUE(voxbox::ParseOptions({"--socket", "/tmp/a", "--chip", "none"}, first, error));
  ASSERT_TRUE(voxbox::ParseOptions({"--socket", "/tmp/b", "--chip", "none"}, second, error));
  EXPECT_EQ(first.serial, voxbox::DefaultSerial("/tmp/a"));
  EXPECT_NE(first.serial, second.serial);
}

// A fault hits its command from the n-th occurrence on, and only in its mode.
TEST(RequestMatchTest, HitsFromTheNthRequestOfItsCodeAndMode) {
  // Hit keeps a count, so the order of these calls matters. The boot-code request and the 0x01
  // request do not count; the first 0x80 in application mode is occurrence 1 and misses, while the
  // second and third reach the threshold of 2 and hit.
  voxbox::RequestMatch match{0x80, 2, Mode::kApplication};
  EXPECT_FALSE(match.Hit(0x80, Mode::kBootCode));
  EXPECT_FALSE(match.Hit(0x01, Mode::kApplication));
  EXPECT_FALSE(match.Hit(0x80, Mode::kApplication));
  EXPECT_TRUE(match.Hit(0x80, Mode::kApplication));
  EXPECT_TRUE(match.Hit(0x80, Mode::kApplication));
}

}  // namespace
