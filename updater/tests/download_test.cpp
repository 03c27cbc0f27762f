#include "download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "fake_box.h"
#include "test_firmware.h"

namespace updater {
namespace {

using testing::FakeBox;
using testing::RecordingConsole;

constexpr std::size_t kRecords = kFirmwareSize / kRecordSize;

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest()
      : plain_(testing::PlainTestFirmware()), enciphered_(testing::EncipherFirmware(plain_)) {}

  bool Download() {
    return DownloadFirmware(box_, console_, testing::KitCipherContext(),
                            FirmwareImage(enciphered_.data(), kFirmwareSize));
  }

  std::vector<std::uint8_t> plain_;
  std::vector<std::uint8_t> enciphered_;
  FakeBox box_;
  RecordingConsole console_;
};

// Catches wrong erase addresses or a count field that is not in whole kilobytes.
TEST_F(DownloadTest, ErasesTheApplicationAreaFirst) {
  ASSERT_TRUE(Download());
  const std::vector<std::vector<int>> expected = {
      {0x83, 4, 0x00, 0x20, 0}, {0x83, 4, 0x00, 0x30, 0}, {0x83, 4, 0x00, 0x40, 0},
      {0x83, 4, 0x00, 0x50, 0}, {0x83, 4, 0x00, 0x60, 0}, {0x83, 3, 0x00, 0x70, 0}};
  ASSERT_GE(box_.requests.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::vector<int> head(box_.requests[i].begin(), box_.requests[i].begin() + 5);
    EXPECT_EQ(head, expected[i]) << "erase request " << i;
  }
}

// Catches a record deciphered at the wrong position, sent to the wrong address, or skipped.
TEST_F(DownloadTest, ProgramsEveryRecordDecipheredAtItsAddress) {
  ASSERT_TRUE(Download());
  ASSERT_EQ(box_.programmed.size(), kRecords);
  for (std::size_t offset = 0; offset < kFirmwareSize; offset += kRecordSize) {
    const FirmwareRecord& record = box_.programmed[kFirmwareBase + offset];
    ASSERT_TRUE(std::equal(record.begin(), record.end(), plain_.begin() + offset))
        << "record at offset " << offset;
  }
  // Six erases, the records and the closing FETCH that draws out the last read-back.
  ASSERT_EQ(box_.requests.size(), 6 + kRecords + 1);
  const Request& fetch = box_.requests.back();
  EXPECT_EQ(fetch[0], 0x01);
  EXPECT_EQ(fetch[1], 16);
  EXPECT_EQ(fetch[2] | fetch[3] << 8, 0x7FF0);
  EXPECT_EQ(console_.printed, "     Updating[" + std::string(48, '.') + "]\n");
}

// The image handed in must stay enciphered: deciphering scrambles its input block.
TEST_F(DownloadTest, LeavesTheStoredImageUntouched) {
  const std::vector<std::uint8_t> before = enciphered_;
  ASSERT_TRUE(Download());
  EXPECT_EQ(enciphered_, before);
}

struct ReadBackFault {
  std::uint32_t address;
};

void PrintTo(const ReadBackFault& fault, std::ostream* out) {
  *out << std::hex << "0x" << fault.address;
}

class DownloadReadBackTest : public DownloadTest,
                             public ::testing::WithParamInterface<ReadBackFault> {};

// A wrong read-back of the first, a middle or the last record (the last one is only seen in
// the FETCH reply) fails the download, yet every record is still sent.
TEST_P(DownloadReadBackTest, WrongReadBackFailsButRunsToTheEnd) {
  box_.addresses_reading_back_wrong.insert(GetParam().address);
  EXPECT_FALSE(Download());
  EXPECT_EQ(box_.programmed.size(), kRecords);
  EXPECT_EQ(box_.requests.back()[0], 0x01);
}

INSTANTIATE_TEST_SUITE_P(Records, DownloadReadBackTest,
                         ::testing::Values(ReadBackFault{0x2000}, ReadBackFault{0x4A30},
                                           ReadBackFault{0x7FF0}));

// A box that has gone answers nothing: five silent records in a row end the download at once
// instead of waiting out every remaining record.
TEST_F(DownloadTest, BoxThatStopsAnsweringEndsTheDownloadAfterFiveSilentRecords) {
  box_.replies_missing = true;
  EXPECT_FALSE(Download());
  EXPECT_EQ(box_.programmed.size(), 5u);
  EXPECT_EQ(console_.printed, "     Updating[.]\n");
}

struct LostReplies {
  const char* name;
  std::vector<std::uint32_t> addresses;
};

void PrintTo(const LostReplies& lost, std::ostream* out) { *out << lost.name; }

class DownloadLostReplyTest : public DownloadTest,
                              public ::testing::WithParamInterface<LostReplies> {};

// Lost replies short of a gone box fail the download, yet every record is still sent.
TEST_P(DownloadLostReplyTest, LostRepliesFailButDoNotStopTheDownload) {
  box_.addresses_without_reply.insert(GetParam().addresses.begin(), GetParam().addresses.end());
  EXPECT_FALSE(Download());
  EXPECT_EQ(box_.programmed.size(), kRecords);
  EXPECT_EQ(box_.requests.back()[0], 0x01);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadLostReplyTest,
    ::testing::Values(LostReplies{"One", {0x4A30}},
                      LostReplies{"FourInARow", {0x3000, 0x3010, 0x3020, 0x3030}},
                      LostReplies{"EveryOther", {0x5000, 0x5020, 0x5040, 0x5060, 0x5080, 0x50A0}}),
    [](const ::testing::TestParamInfo<LostReplies>& info) { return info.param.name; });

}  // namespace
}  // namespace updater
