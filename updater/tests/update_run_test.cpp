#include "update_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_box.h"
#include "test_firmware.h"

namespace updater {
namespace {

using testing::FakeBox;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RecordingConsole;

constexpr const char* kBanner =
    "\n***************************************************************\n\n"
    "***************************************************************\n\n";
using std::chrono::milliseconds;
// Twice the specified pause: the longest a switch may take.
constexpr milliseconds kSwitchBound{3000};

class UpdateRunTest : public ::testing::Test {
 protected:
  UpdateRunTest() : firmware_(testing::EncipherFirmware(testing::PlainTestFirmware())) {}

  bool terminal_ = true;  // the percentage is drawn on a terminal only
  int Run(std::vector<std::string_view> words) {
    RunEnvironment environment{box_, console_, FirmwareImage(firmware_.data(), kFirmwareSize),
                               "bin/Update110"};
    environment.sleep = [this](milliseconds pause) {
      pauses_.push_back(pause);
      box_.now += pause;
    };
    environment.now = [this] { return std::chrono::steady_clock::time_point(box_.now); };
    environment.prepare_cipher = prepare_cipher_;
    environment.console_percent = terminal_;
    return RunUpdater(ParseArguments(words), environment);
  }
  void BoxRuns(BoxVersion application) { box_.application = application; }
  bool Downloaded() const { return box_.programmed.size() == kFirmwareSize / kRecordSize; }

  std::vector<std::uint8_t> firmware_;
  FakeBox box_;
  RecordingConsole console_;
  std::vector<milliseconds> pauses_;
  // The kit's key, as the program finds it beside itself.
  std::function<bool(cipher::CipherContext&, std::string&)> prepare_cipher_ =
      [](cipher::CipherContext& context, std::string&) {
        context = testing::KitCipherContext();
        return true;
      };
};

struct VersionCase {
  BoxVersion application;
  int exit_code;
  const char* line;
};

void PrintTo(const VersionCase& c, std::ostream* out) {
  *out << std::hex << c.application.major << "." << c.application.minor;
}

class VersionModeTest : public UpdateRunTest, public ::testing::WithParamInterface<VersionCase> {};

// Catches a wrong comparison against release 1.10 and a version check that touches the box.
TEST_P(VersionModeTest, ComparesTheApplicationWithTheCarriedRelease) {
  BoxRuns(GetParam().application);
  EXPECT_EQ(Run({"version", "nonwait"}), GetParam().exit_code);
  EXPECT_THAT(console_.printed, HasSubstr(GetParam().line));
  EXPECT_FALSE(Downloaded());
  EXPECT_EQ(box_.requests.size(), 0u);
  EXPECT_EQ(box_.calls.back(), "Close");
  EXPECT_EQ(console_.keystroke_waits, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, VersionModeTest,
    ::testing::Values(
        VersionCase{
            {0x01, 0x10}, 0, "[  ] On-Board Version is V01.10,Update Version is V01.10 .\n"},
        VersionCase{
            {0x01, 0x05}, -7, "[  ] On-Board Version is V01.05,Update Version is V01.10 .\n"},
        VersionCase{{0x01, 0x0F}, -7, "V01.0f,"},
        VersionCase{
            {0x02, 0x00}, -8, "[  ] On-Board Version is V02.00,Update Version is V01.10 .\n"},
        VersionCase{{0x01, 0x11}, -8, "V01.11,"},
        VersionCase{{255, 255}, -6, "[  ] Cannot detect current version.\n"}));

// What a terminal shows of `printed`: a carriage return sends the cursor back to the start of
// its line, and what follows overwrites what stood there.
std::string Screen(const std::string& printed) {
  std::string screen;
  std::string line;
  std::size_t column = 0;
  for (const char c : printed) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      screen += line + '\n';
      line.clear();
      column = 0;
    } else {
      if (column < line.size())
        line[column] = c;
      else
        line += c;
      ++column;
    }
  }
  return screen + line;
}

// The percentages the progress line showed, in order.
std::vector<int> PercentagesShown(const std::string& printed) {
  std::vector<int> shown;
  for (std::size_t at = printed.find("] "); at != std::string::npos;
       at = printed.find("] ", at + 1)) {
    const std::size_t sign = printed.find('%', at);
    if (sign != std::string::npos && sign - at <= 5)
      shown.push_back(std::stoi(printed.substr(at + 2, sign - at - 2)));
  }
  return shown;
}

// The exact texts and order of a whole update run, as the terminal shows them: the specified
// lines, the percentage behind the progress line, and the box back in its application.
TEST_F(UpdateRunTest, UpdateNonwaitPrintsItsStepsAndSucceeds) {
  BoxRuns({0x01, 0x05});
  box_.downloaded_release = BoxVersion{0x01, 0x10};
  EXPECT_EQ(Run({"update", "nonwait"}), 0);
  EXPECT_EQ(Screen(console_.printed),
            Screen(std::string(kBanner) + "[  ] Version Checking....\n" +
                   "[  ] On-Board Version is V01.05,Update Version is V01.10 .\n" + "\n" +
                   "     Updating[" + std::string(48, '.') + "] 100%\n" +
                   "     Firmware download succ.\n" +
                   "     Writer box BOX-F runs its new application, release 01.10.\n" + "\n"));
  // The specified texts keep their order; the dots fill the brackets one by one.
  EXPECT_THAT(console_.printed,
              HasSubstr("\n     Updating[" + std::string(48, ' ') + "]\r" + "     Updating[."));
  EXPECT_THAT(console_.printed,
              HasSubstr(std::string(48, '.') + "]\n     Firmware download succ.\n"));
  std::vector<int> every_dot;
  for (int dot = 1; dot <= 48; ++dot)
    every_dot.push_back(dot * 100 / 48);
  EXPECT_EQ(PercentagesShown(console_.printed), every_dot);
  EXPECT_TRUE(Downloaded());
  // The version that shows a switch done is the one the steps go on with; after the download
  // the box is started in its new application.
  const std::vector<std::string> expected_calls = {
      "Open", "LinkTest",   "EnterBoot", "Close", "Open", "GetVersion", "RunApplication", "Close",
      "Open", "GetVersion", "EnterBoot", "Close", "Open", "GetVersion", "RunApplication", "Close",
      "Open", "GetVersion", "Close"};
  EXPECT_EQ(box_.calls, expected_calls);
  // A box back at once is found at the first look after each of the four switches.
  EXPECT_EQ(pauses_, std::vector<milliseconds>(4, milliseconds(50)));
}

// A log or a pipe gets the plain dots line, byte for byte, without percentages.
TEST_F(UpdateRunTest, UpdateOffATerminalPrintsTheDotsLineAlone) {
  BoxRuns({0x01, 0x05});
  box_.downloaded_release = BoxVersion{0x01, 0x10};
  terminal_ = false;
  EXPECT_EQ(Run({"update", "nonwait"}), 0);
  EXPECT_THAT(console_.printed,
              HasSubstr("\n     Updating[" + std::string(48, ' ') + "]\r" + "     Updating[" +
                        std::string(48, '.') + "]\n     Firmware download succ.\n"));
  EXPECT_THAT(console_.printed, Not(HasSubstr("%")));
}

// A downloaded box whose application does not start: the download still succeeded, and the
// console says where the box stands.
TEST_F(UpdateRunTest, NewApplicationThatDoesNotStartIsSaid) {
  BoxRuns({0x01, 0x05});
  box_.application_starts = false;
  box_.back_after = milliseconds(200);
  EXPECT_EQ(Run({"update", "nonwait"}), 0) << console_.printed;
  EXPECT_TRUE(Downloaded());
  EXPECT_THAT(console_.printed, HasSubstr("     Firmware download succ.\n"
                                          "     Writer box BOX-F did not start its new "
                                          "application.\n"));
}

struct SlowSwitchCase {
  const char* name;
  milliseconds leaves_after;
  milliseconds back_after;
};

void PrintTo(const SlowSwitchCase& c, std::ostream* out) { *out << c.name; }

class SlowSwitchTest : public UpdateRunTest,
                       public ::testing::WithParamInterface<SlowSwitchCase> {};

// Catches a box reopened (and sent commands or records) before it has switched: one that is
// still on the bus in its old code, or still away, and a wait that gives up before the bound.
TEST_P(SlowSwitchTest, WaitsForEachSwitchWithinTheBound) {
  BoxRuns({0x01, 0x05});
  box_.leaves_after = GetParam().leaves_after;
  box_.back_after = GetParam().back_after;
  EXPECT_EQ(Run({"update", "nonwait"}), 0) << console_.printed;
  EXPECT_THAT(console_.printed, HasSubstr("[  ] On-Board Version is V01.05,"));
  EXPECT_TRUE(Downloaded());
  EXPECT_EQ(box_.sent_before_switch, 0);
  // Looked for every 50 ms, the box is found within one look of its return, after each of the
  // four switches (boot code and back for the version, boot code for the download, and the new
  // application after it).
  EXPECT_LE(box_.now, 4 * (GetParam().back_after + milliseconds(50)));
  EXPECT_LE(*std::max_element(pauses_.begin(), pauses_.end()), milliseconds(50));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SlowSwitchTest,
    ::testing::Values(
        SlowSwitchCase{"AwayForAWhile", milliseconds(0), milliseconds(800)},
        SlowSwitchCase{"OldCodeAnswersBeforeLeaving", milliseconds(600), milliseconds(700)},
        SlowSwitchCase{"BackJustWithinTheBound", milliseconds(100), milliseconds(2960)}),
    [](const ::testing::TestParamInfo<SlowSwitchCase>& info) { return info.param.name; });

// A box that never leaves its application is reopened once the bound is over and goes on as
// after the fixed pauses: the boot code check passes on any answer, the version is compared.
// Asked for its application afterwards, it answers from it at the first look.
TEST_F(UpdateRunTest, BoxThatNeverSwitchesIsReopenedAfterTheBound) {
  BoxRuns({0x01, 0x05});
  box_.ignores_switches = true;
  EXPECT_EQ(Run({"version", "nonwait"}), -7);
  EXPECT_THAT(console_.printed, HasSubstr("[  ] Version Checking....\n"
                                          "[  ] On-Board Version is V01.05,"));
  EXPECT_EQ(box_.now, kSwitchBound + milliseconds(50));
  // At the bound: one more open, then the boot code step's own version query.
  const auto run_application = std::find(box_.calls.begin(), box_.calls.end(), "RunApplication");
  ASSERT_GE(run_application - box_.calls.begin(), 3);
  EXPECT_EQ(std::vector<std::string>(run_application - 3, run_application),
            (std::vector<std::string>{"Close", "Open", "GetVersion"}));
}

TEST_F(UpdateRunTest, WrongReadBackEndsWithDownloadFail) {
  box_.addresses_reading_back_wrong.insert(0x3000);
  EXPECT_EQ(Run({"upd", "non"}), -9);
  EXPECT_THAT(console_.printed, HasSubstr("     Firmware download fail.\n"));
  EXPECT_TRUE(Downloaded());
}

// Without the kit's key nothing may be erased: the box keeps the application it has.
TEST_F(UpdateRunTest, MissingCipherKeyFailsTheDownloadBeforeErasing) {
  prepare_cipher_ = [](cipher::CipherContext&, std::string& error) {
    error = "cipher key file /nowhere/cipher.key: missing";
    return false;
  };
  EXPECT_EQ(Run({"update", "nonwait"}), -9);
  EXPECT_THAT(console_.printed, HasSubstr("     cipher key file /nowhere/cipher.key: missing\n"
                                          "     Firmware download fail.\n"));
  EXPECT_TRUE(box_.requests.empty());
  EXPECT_EQ(box_.calls.back(), "Close");
}

// A box whose application does not come back is repaired at once, even when only asked for
// its version: one not seen again within the bound, and one back in its boot code instead.
TEST_F(UpdateRunTest, BoxNotReopenedAfterRunApplicationIsUpdatedWithoutAsking) {
  for (const bool back_in_boot_code : {false, true}) {
    box_ = FakeBox();
    console_ = RecordingConsole();
    if (back_in_boot_code)
      box_.application_starts = false;
    else
      box_.back_after_run_application = std::chrono::hours(1);
    box_.back_after = milliseconds(200);
    EXPECT_EQ(Run({"version", "nonwait"}), 0) << back_in_boot_code;
    EXPECT_TRUE(Downloaded()) << back_in_boot_code;
    EXPECT_THAT(console_.printed, Not(HasSubstr("On-Board Version")));
  }
}

// The question names the box and both releases.
TEST_F(UpdateRunTest, InteractiveRunUpdatesOnlyAfterYes) {
  BoxRuns({0x01, 0x05});
  console_.answers = {'Y'};
  EXPECT_EQ(Run({}), 0);
  EXPECT_THAT(console_.printed,
              HasSubstr("[  ] On-Board Version is V01.05,Update Version is V01.10 .\n"
                        "     Writer box BOX-F runs firmware V01.05; this Update carries V01.10.\n"
                        "     Are you went to continue ? (yY/others)\n"
                        "     Updating["));
  EXPECT_TRUE(Downloaded());
  EXPECT_EQ(console_.keystroke_waits, 1);
}

// Any other key, and no console at all, decline: the box is not updated, and says so.
TEST_F(UpdateRunTest, InteractiveRunWithoutYesAborts) {
  for (const std::deque<char>& answers : {std::deque<char>{'n'}, std::deque<char>{}}) {
    box_ = FakeBox();
    box_.serial.clear();
    console_ = RecordingConsole();
    console_.answers = answers;
    EXPECT_EQ(Run({}), -5);
    EXPECT_THAT(console_.printed,
                HasSubstr("     The writer box runs firmware V01.10; this Update carries V01.10.\n"
                          "     Are you went to continue ? (yY/others)\n     User Abort!!\n"
                          "     Not updated: the writer box keeps its firmware V01.10.\n"
                          "\n[  ] Press any key to end the operation. \n"));
    EXPECT_FALSE(Downloaded());
    EXPECT_EQ(box_.requests.size(), 0u);
    EXPECT_EQ(box_.calls.back(), "Close");
  }
}

struct ArgumentErrorCase {
  std::vector<std::string_view> words;
  const char* message;
};

void PrintTo(const ArgumentErrorCase& c, std::ostream* out) {
  for (std::string_view word : c.words)
    *out << '"' << word << "\" ";
}

class ArgumentErrorTest : public UpdateRunTest,
                          public ::testing::WithParamInterface<ArgumentErrorCase> {};

// Argument errors never reach the box and always wait, even with "non".
TEST_P(ArgumentErrorTest, PrintsUsageWaitsAndExitsMinusOne) {
  EXPECT_EQ(Run(GetParam().words), -1);
  EXPECT_EQ(console_.printed, std::string(kBanner) + GetParam().message +
                                  "Usage: bin/Update110 [Version/Update] [Nonwait] \n" +
                                  "\n[  ] Press any key to end the operation. \n");
  EXPECT_EQ(console_.keystroke_waits, 1);
  EXPECT_TRUE(box_.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentErrorTest,
    ::testing::Values(ArgumentErrorCase{{"a", "b", "c", "d"}, ""},
                      ArgumentErrorCase{{"non", "bogus"}, "Unknow parameter\n"},
                      ArgumentErrorCase{{"ver", "upd"},
                                        "Error: Select both Version and update\n"}));

TEST_F(UpdateRunTest, UnknownPlatformFamilyIsAnArgumentError) {
  box_.family = 0;
  EXPECT_EQ(Run({"ver", "non"}), -1);
  EXPECT_THAT(console_.printed, HasSubstr("Unknow OS ID is 0\n"));
  EXPECT_TRUE(box_.calls.empty());
}

struct ConnectionCase {
  const char* name;
  int family;
  std::deque<bool> open_results;
  std::deque<bool> link_test_results;
  BoxVersion boot_code;
  milliseconds back_after;
  int exit_code;
  const char* message;
  std::vector<std::string> first_calls;
};

void PrintTo(const ConnectionCase& c, std::ostream* out) { *out << c.name; }

class ConnectionTest : public UpdateRunTest,
                       public ::testing::WithParamInterface<ConnectionCase> {};

// Catches a missing fallback to blocking mode, a second fallback where there is none, and
// wrong codes or texts for each connection failure.
TEST_P(ConnectionTest, FallsBackOrFailsWithItsCode) {
  const ConnectionCase& c = GetParam();
  box_.family = c.family;
  box_.open_results = c.open_results;
  box_.link_test_results = c.link_test_results;
  box_.boot_code = c.boot_code;
  box_.back_after = c.back_after;
  EXPECT_EQ(Run({"version", "nonwait"}), c.exit_code);
  EXPECT_THAT(console_.printed, HasSubstr(c.message));
  ASSERT_GE(box_.calls.size(), c.first_calls.size());
  EXPECT_EQ(std::vector<std::string>(box_.calls.begin(),
                                     box_.calls.begin() + static_cast<long>(c.first_calls.size())),
            c.first_calls);
  EXPECT_FALSE(Downloaded());
}

constexpr BoxVersion kBoot{0x81, 0x00};
constexpr milliseconds kNow{0};
constexpr milliseconds kNever{std::chrono::hours(1)};

INSTANTIATE_TEST_SUITE_P(
    Links, ConnectionTest,
    ::testing::Values(
        ConnectionCase{"OverlappedOpenFailsBlockingWorks",
                       2,
                       {false},
                       {},
                       kBoot,
                       kNow,
                       0,
                       "V01.10",
                       {"Open", "OpenBlocking", "LinkTest", "EnterBoot", "Close", "OpenBlocking"}},
        ConnectionCase{"NoBox",
                       2,
                       {false, false},
                       {},
                       kBoot,
                       kNow,
                       -4,
                       "[  ] USB Writer   connect Fail.\n",
                       {"Open", "OpenBlocking"}},
        ConnectionCase{
            "OverlappedLinkTestFailsBlockingWorks",
            2,
            {},
            {false},
            kBoot,
            kNow,
            0,
            "V01.10",
            {"Open", "LinkTest", "OpenBlocking", "LinkTest", "EnterBoot", "Close", "OpenBlocking"}},
        ConnectionCase{"LinkTestFailsInBothModes",
                       2,
                       {},
                       {false, false},
                       kBoot,
                       kNow,
                       -5,
                       "[  ] USB Writer operation Fail.\n",
                       {"Open", "LinkTest", "OpenBlocking", "LinkTest", "Close"}},
        ConnectionCase{"BlockingReopenFails",
                       2,
                       {true, false},
                       {false},
                       kBoot,
                       kNow,
                       -4,
                       "[  ] USB Writer   connect Fail.\n",
                       {"Open", "LinkTest", "OpenBlocking"}},
        ConnectionCase{"Windows9xTestsOnceInBlockingMode",
                       1,
                       {},
                       {false},
                       kBoot,
                       kNow,
                       -5,
                       "[  ] USB Writer operation Fail.\n",
                       {"OpenBlocking", "LinkTest", "Close"}},
        ConnectionCase{"BootCodeNotReopened",
                       2,
                       {},
                       {},
                       kBoot,
                       kNever,
                       -4,
                       "[  ] USB Writer boot mode connect   Fail.\n",
                       {"Open", "LinkTest", "EnterBoot", "Close", "Open"}},
        ConnectionCase{"BootCodeGivesNoVersion",
                       2,
                       {},
                       {},
                       {255, 255},
                       kNow,
                       -4,
                       "[  ] USB Writer boot code check     Fail.\n",
                       {"Open", "LinkTest", "EnterBoot", "Close", "Open", "GetVersion"}}),
    [](const ::testing::TestParamInfo<ConnectionCase>& info) { return info.param.name; });

// Catches an updater that opens (or updates) some box when it may not tell which one is meant.
TEST_F(UpdateRunTest, RefusedBoxChoiceEndsAsConnectFailureBeforeAnyOpen) {
  box_.select_refusal = "Several writer boxes are attached (A, B); name one with --box SERIAL.";
  EXPECT_EQ(Run({"update", "nonwait"}), -4);
  EXPECT_THAT(console_.printed,
              HasSubstr("[  ] USB Writer   connect Fail.\n     Several writer "
                        "boxes are attached (A, B); name one with --box SERIAL.\n"));
  EXPECT_TRUE(box_.calls.empty());
  EXPECT_EQ(box_.selected_serial, "");
}

TEST_F(UpdateRunTest, BoxOptionNamesTheBoxThatIsOpened) {
  BoxRuns({0x01, 0x10});
  EXPECT_EQ(Run({"--box", "BOX-B", "version", "nonwait"}), 0);
  EXPECT_EQ(box_.selected_serial, "BOX-B");
  ASSERT_FALSE(box_.calls.empty());
  EXPECT_EQ(box_.calls.front(), "Open");
}

// With wait at end on, every ending waits for exactly one key.
TEST_F(UpdateRunTest, VersionWithoutNonwaitWaitsForAKey) {
  BoxRuns({0x01, 0x05});
  EXPECT_EQ(Run({"Version"}), -7);
  EXPECT_EQ(console_.keystroke_waits, 1);
  EXPECT_THAT(console_.printed,
              ::testing::EndsWith("\n[  ] Press any key to end the operation. \n"));
}

}  // namespace
}  // namespace updater
