// The box's firmware without a socket: chip access with OTP memory in a file, the boot code's
// firmware area, versions and the switches.
#include "box.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "control_socket.h"
#include "protocol/box_commands.h"

namespace {

using voxbox::Box;
using voxbox::BoxOptions;
using voxbox::Mode;
using voxbox::Payload;

// Gives each test its own folder, chip file and box. A test changes `options_` first and then
// calls Power, which loads the parts and builds the box from them. The chip and firmware members
// are declared before `box_`, so the box built on them is destroyed first.
class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "boxtest-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    options_.chip_code = "_Nzz10";
    options_.chip_file = folder_ + "/chip.bin";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Builds the box from the options (chip file, firmware file).
  void Power() {
    std::string error;
    ASSERT_TRUE(chip_.Insert(options_.chip_code, options_.chip_file, error)) << error;
    ASSERT_TRUE(firmware_.Load(options_.firmware_file, options_.app_version, error)) << error;
    box_ = std::make_unique<Box>(options_, chip_, firmware_);
  }

  // Sends one request and returns only its result. `bytes` are pairs of payload index and value,
  // stored after MakeRequest has filled in the command and length; a test that needs the mode
  // switch calls Execute itself.
  Payload Run(std::uint8_t command, std::initializer_list<std::pair<int, std::uint8_t>> bytes = {},
              std::uint8_t length = 0) {
    Payload request = box::MakeRequest(command, length);
    for (auto [index, value] : bytes)
      request[static_cast<std::size_t>(index)] = value;
    return box_->Execute(request).result;
  }

  // Selects, powers and opens the chip in the order that access needs, with the same ID in both of
  // the first two requests.
  void OpenChip(std::uint8_t chip_id) {
    Run(box::kSelectChip, {{5, chip_id}});
    Run(box::kPowerChip, {{5, chip_id}});
    Run(box::kAccessStart);
  }

  std::string folder_;
  BoxOptions options_;
  voxbox::ChipSocket chip_;
  voxbox::FirmwareArea firmware_;
  std::unique_ptr<Box> box_;
};

TEST_F(BoxTest, NewChipFileIsBlankAtTheChipSize) {
  Power();
  std::ifstream file(options_.chip_file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), 0x8000u);
  // npos means that no byte other than 0xFF was found.
  EXPECT_EQ(bytes.find_first_not_of('\xFF'), std::string::npos);
}

// OTP: a written bit goes from 1 to 0 and never back, and the file holds it at once.
TEST_F(BoxTest, WritesOnlyClearBitsAndReachTheFileAtOnce) {
  Power();
  OpenChip(0x81);
  Run(box::kSetAddress, {{5, 0x10}});
  Run(box::kWriteData, {{5, 0x0F}, {6, 0xF0}}, 2);
  // The address is set again so that the second write falls on the same two bytes. The first byte
  // goes 0xFF, 0x0F, then 0x0F AND 0xF3 = 0x03; the second goes to 0xF0 and stays there, since
  // 0xFF clears nothing.
  Run(box::kSetAddress, {{5, 0x10}});
  Run(box::kWriteData, {{5, 0xF3}, {6, 0xFF}}, 2);

  // Reads through a separate stream while the box still has the file open, which shows that the
  // data is not held back until the chip is closed.
  std::ifstream file(options_.chip_file, std::ios::binary);
  file.seekg(0x10);
  char stored[2];
  file.read(stored, 2);
  EXPECT_EQ(static_cast<std::uint8_t>(stored[0]), 0x03);
  EXPECT_EQ(static_cast<std::uint8_t>(stored[1]), 0xF0);

  Run(box::kAccessStart);
  // Starts one byte before the written pair, so the first byte returned is an untouched 0xFF.
  Run(box::kSetAddress, {{5, 0x0F}});
  Payload read = Run(box::kReadData, {}, 3);
  EXPECT_EQ(read[box::kLengthByte], 3);
  EXPECT_EQ(read[5], 0xFF);
  EXPECT_EQ(read[6], 0x03);
  EXPECT_EQ(read[7], 0xF0);
}

TEST_F(BoxTest, ChunkLengthOutsideOneTo48MovesNoData) {
  Power();
  OpenChip(0x81);
  // 49 is one above the largest chunk and 0 one below the smallest; the reply states length 0 for
  // both, while 48 is served in full.
  EXPECT_EQ(Run(box::kReadData, {}, 49)[box::kLengthByte], 0);
  EXPECT_EQ(Run(box::kReadData, {}, 0)[box::kLengthByte], 0);
  EXPECT_EQ(Run(box::kReadData, {}, 48)[box::kLengthByte], 48);
}

TEST_F(BoxTest, AddressesBeyondTheChipReadBlankAndIgnoreWrites) {
  Power();
  OpenChip(0x86);
  Run(box::kSetAddress, {{5, 0xFE}, {6, 0x7F}});  // 0x7FFE: two bytes inside, two beyond
  Run(box::kWriteData, {{5, 0}, {6, 0}, {7, 0}, {8, 0}}, 4);
  Run(box::kSetAddress, {{5, 0xFE}, {6, 0x7F}});
  Payload read = Run(box::kReadData, {}, 4);
  EXPECT_EQ(read[5], 0x00);
  EXPECT_EQ(read[6], 0x00);
  EXPECT_EQ(read[7], 0xFF);
  EXPECT_EQ(read[8], 0xFF);
  // The size is unchanged, so the two bytes beyond the chip did not extend the file.
  EXPECT_EQ(std::filesystem::file_size(options_.chip_file), 0x8000u);
}

TEST_F(BoxTest, WritesWithoutAnOpenAccessAreLost) {
  Power();
  Run(box::kSelectChip, {{5, 0x81}});
  Run(box::kPowerChip, {{5, 0x81}});
  Run(box::kWriteData, {{5, 0x00}}, 1);  // no ACCESS_START yet
  Run(box::kAccessStart);
  // Had the 0x00 been programmed, this would read 0x00, because a cleared bit cannot return to 1.
  EXPECT_EQ(Run(box::kReadData, {}, 1)[5], 0xFF);
}

TEST_F(BoxTest, PowerChipOfAnotherThanTheSelectedChipGetsNoAnswer) {
  Power();
  Run(box::kSelectChip, {{5, 0x81}});
  EXPECT_NE(Run(box::kPowerChip, {{5, 0x82}})[5], box::kChipAnswerFirst);
}

TEST_F(BoxTest, EchoAndNopAnswerWhatTheHostChecks) {
  Power();
  // The box answers the '2' with '3' and returns the '1' unchanged, so a host can tell an answer
  // from its own request coming back.
  Payload echo = Run(box::kEcho, {{3, '2'}, {4, '1'}}, 62);
  EXPECT_EQ(echo[3], '3');
  EXPECT_EQ(echo[4], '1');
  EXPECT_EQ(Run(box::kNop, {{62, 9}}, 1)[62], 9);
}

// The boot code erases in whole kilobytes and answers each record with its read-back.
TEST_F(BoxTest, BootCodeErasesProgramsAndReadsBackRecords) {
  // Both options are set before Power, which builds the box from them.
  options_.start_mode = Mode::kBootCode;
  options_.faults.bad_records = {0x2010};
  Power();
  // Bytes 2 and 3 hold the address, low byte first, here 0x2000. Length 4 means four kilobytes,
  // 0x2000 to 0x2FFF.
  Run(box::kEraseBlocks, {{2, 0x00}, {3, 0x20}}, 4);
  std::uint8_t record[8];
  firmware_.Read(0x2000, record, 8);
  // The factory release tag began at this address, so a blank byte proves the erase.
  EXPECT_EQ(record[0], 0xFF);

  // Record data starts at byte 5, so bytes 9 and 10 land at 0x2004 and 0x2005, right after the
  // four-letter tag, as major 2 and minor 1.
  Payload programmed =
      Run(box::kProgramRecord, {{3, 0x20}, {5, 'V'}, {6, 'X'}, {7, 'F'}, {8, 'W'}, {9, 2}, {10, 1}},
          16);
  EXPECT_EQ(programmed[box::kCommandByte], box::kProgramRecord);
  EXPECT_EQ(programmed[5], 'V');
  // Address 0x2010 is the one listed in `bad_records`, so the 0x40 sent comes back as 0x41.
  Payload bad = Run(box::kProgramRecord, {{2, 0x10}, {3, 0x20}, {5, 0x40}}, 16);
  EXPECT_EQ(bad[5], 0x41) << "the faulty record reads back wrong";
  Payload fetched = Run(box::kFetch, {{3, 0x20}}, 16);
  EXPECT_EQ(fetched[9], 2);

  Run(box::kRunApplication);
  // There is no server in this test to carry out the switch, so the restart is done by hand.
  box_->Restart(Mode::kApplication);
  Payload version = Run(box::kGetVersion);
  EXPECT_EQ(version[box::kMajorByte], 2) << "the application states the downloaded release";
  EXPECT_EQ(version[box::kMinorByte], 1);
}

TEST_F(BoxTest, ApplicationIgnoresBootCodeCommands) {
  Power();
  // 24 kilobytes are 0x6000 bytes, the whole area, so an obeyed erase would leave no application.
  Run(box::kEraseBlocks, {{2, 0x00}, {3, 0x20}}, 24);
  EXPECT_TRUE(firmware_.HoldsApplication());
}

TEST_F(BoxTest, RunApplicationWithAnErasedApplicationStaysInTheBootCode) {
  options_.start_mode = Mode::kBootCode;
  Power();
  Run(box::kEraseBlocks, {{2, 0x00}, {3, 0x20}}, 24);
  // Calls Execute directly because Run drops `reenumerate_as`.
  EXPECT_EQ(box_->Execute(box::MakeRequest(box::kRunApplication)).reenumerate_as, Mode::kBootCode);
}

TEST_F(BoxTest, FirmwareFileKeepsADownloadForTheNextRun) {
  options_.firmware_file = folder_ + "/firmware.bin";
  options_.start_mode = Mode::kBootCode;
  Power();
  // The file is new, so Load has already written the whole factory image to it.
  EXPECT_EQ(std::filesystem::file_size(options_.firmware_file), 0x6000u);
  // No erase comes first: the area stores the new bytes as given, unlike the chip, so the record
  // replaces the factory version.
  Run(box::kProgramRecord, {{3, 0x20}, {5, 'V'}, {6, 'X'}, {7, 'F'}, {8, 'W'}, {9, 3}, {10, 4}},
      16);

  // A second area opens the same file while the first is still open, so it can only see what has
  // already reached the file.
  voxbox::FirmwareArea next_run;
  std::string error;
  ASSERT_TRUE(next_run.Load(options_.firmware_file, options_.app_version, error));
  ASSERT_TRUE(next_run.StatedRelease().has_value());
  EXPECT_EQ(next_run.StatedRelease()->major, 3);
}

TEST_F(BoxTest, UnknownChipCodeIsRefused) {
  // Power is not called, because it would assert that Insert succeeds.
  std::string error;
  EXPECT_FALSE(chip_.Insert("_Nzz777", options_.chip_file, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(BoxTest, ChipFileThatIsAFolderIsRefused) {
  std::string error;
  EXPECT_FALSE(chip_.Insert("_Nzz10", folder_, error));
  EXPECT_FALSE(error.empty());
}

// A control line that is no command changes nothing: the seated chip stays, with its byte.
TEST_F(BoxTest, ControlLinesThatAreNoCommandLeaveTheChipSeated) {
  Power();
  const std::string chip_file = options_.chip_file;
  const std::vector<std::string> bad_lines = {
      "",
      "seat",
      "seat " + chip_file + " _Nzz10 0x62 extra",
      "seat " + chip_file + " 0x100",
      "seat " + chip_file + " 62 _Nzz10",
      "seat " + chip_file + " _Nzz777",
      "seat " + folder_ + " _Nzz10",
      "empty now",
      "unseat",
  };
  for (const std::string& line : bad_lines) {
    EXPECT_EQ(voxbox::RunControlCommand(line, chip_).rfind("error: ", 0), 0u) << line;
    EXPECT_NE(chip_.Kind(), nullptr) << line;
    EXPECT_EQ(chip_.DetectionByte(), 0xFF) << line;
  }
  EXPECT_EQ(voxbox::RunControlCommand("  empty \t", chip_), "ok");
  EXPECT_EQ(chip_.Kind(), nullptr);
}

}  // namespace
