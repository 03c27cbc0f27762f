// Chip identification, the chip check, access restart, addressing and release.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "box_fixture.h"

namespace {

using ChipCommandsTest = BoxFixture;

struct ChipCase {
  const char* family_code;
  std::uint8_t detection_byte;
};

// WithParamInterface is added because BoxFixture derives from plain Test, not TestWithParam.
class IdentifyTest : public BoxFixture, public ::testing::WithParamInterface<ChipCase> {};

// The tools ask with the largest chip's command ID; the box answers with the seated chip's byte.
TEST_P(IdentifyTest, ReportsTheSeatedChipsDetectionByte) {
  ASSERT_TRUE(StartAndOpen({"--chip", GetParam().family_code}));
  std::optional<std::uint8_t> detected = box::IdentifyChip(link_, 0x86);
  ASSERT_TRUE(detected.has_value());
  EXPECT_EQ(*detected, GetParam().detection_byte);
}

// Adding 1 to the pointer skips the leading underscore, so the first case is named Nzz10.
INSTANTIATE_TEST_SUITE_P(Chips, IdentifyTest,
                         ::testing::Values(ChipCase{"_Nzz10", 0xFF}, ChipCase{"_Nzz21", 0x00},
                                           ChipCase{"_Nzz42", 0x18}, ChipCase{"_Nzz85", 0x28},
                                           ChipCase{"_Nzz170", 0x4A}, ChipCase{"_Nzz341", 0x8C}),
                         [](const auto& info) { return std::string(info.param.family_code + 1); });

TEST_F(ChipCommandsTest, IdentifyFailsOnAnEmptySocket) {
  ASSERT_TRUE(StartAndOpen({"--chip", "none"}));
  // 0x00 is a valid detection byte, that of _Nzz21, so the test asks for an empty optional and not
  // for a zero.
  EXPECT_FALSE(box::IdentifyChip(link_, 0x86).has_value());
}

TEST_F(ChipCommandsTest, UnforcedCheckOfAnEmptySocketFailsWithItsText) {
  ASSERT_TRUE(StartAndOpen({"--chip", "none"}));
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(box::CheckChip(link_, 0x86, 0, false));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "IC Test Fail\n");
}

// A forced check goes on whatever the socket answered: the access is restarted and addressed.
TEST_F(ChipCommandsTest, ForcedCheckOfAnEmptySocketSucceedsAndRestartsAccess) {
  ASSERT_TRUE(StartAndOpen({"--chip", "none"}));
  ::testing::internal::CaptureStdout();
  // The start is not 0, as SetAddress would then send nothing and the last request would be
  // ACCESS_START.
  EXPECT_TRUE(box::CheckChip(link_, 0x82, 0x40, true));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  box::Payload reply{};
  // A reply echoes the command of the request before it, so this FETCH shows what CheckChip sent
  // last.
  box::Exchange(link_, box::MakeRequest(box::kFetch), 1000, 0, &reply);
  EXPECT_EQ(reply[box::kCommandByte], box::kSetAddress) << "SET_ADDRESS was the last request";
}

// The chip check leaves the counter at the start address; data then come from there.
TEST_F(ChipCommandsTest, CheckChipAddressesTheStartAndReadsTheChip) {
  ASSERT_TRUE(box_.Start({"--chip", "_Nzz21"}));
  {
    // Bytes 0 to 15 go to 0x1230 and 0xFF everywhere else, so a read that starts at a wrong
    // address gives wrong numbers.
    std::vector<char> memory(0x10000, '\xFF');
    for (int i = 0; i < 16; ++i)
      memory[0x1230 + i] = static_cast<char>(i);
    // The box is stopped while its chip file is replaced, then started again with the same chip.
    box_.Stop();
    std::ofstream(box_.ChipFile(), std::ios::binary).write(memory.data(), memory.size());
    ASSERT_TRUE(box_.Start({"--chip", "_Nzz21"}));
  }
  ASSERT_TRUE(Open());
  ASSERT_TRUE(box::CheckChip(link_, 0x82, 0x1230, false));
  box::Payload chunk = ReadChunk(16);
  EXPECT_EQ(chunk[box::kLengthByte], 16);
  EXPECT_EQ(chunk[box::kDataByte], 0);
  EXPECT_EQ(chunk[box::kDataByte + 15], 15);

  box::RestartAccess(link_);
  EXPECT_EQ(ReadChunk(1)[box::kDataByte], 0xFF) << "the counter restarts at 0";
}

TEST_F(ChipCommandsTest, SetAddressZeroSendsNothing) {
  ASSERT_TRUE(StartAndOpen({}));
  // A NOP's byte 62 comes back unchanged in the following reply. If SetAddress sent a request,
  // that exchange would take the marker's reply and the FETCH would draw SET_ADDRESS's result
  // instead of 0x77.
  box::Payload marker = box::MakeRequest(box::kNop, 1);
  marker[box::kSequenceByte] = 0x77;
  box::Exchange(link_, marker, 1000);
  box::SetAddress(link_, 0);
  box::Payload reply{};
  box::Exchange(link_, box::MakeRequest(box::kFetch), 1000, 0, &reply);
  EXPECT_EQ(reply[box::kSequenceByte], 0x77);
}

TEST_F(ChipCommandsTest, ReleasedChipNoLongerDeliversData) {
  ASSERT_TRUE(StartAndOpen({"--chip", "_Nzz42"}));
  ASSERT_TRUE(box::CheckChip(link_, 0x83, 0, false));
  // The selected chip reads 0xFF here, which sets it apart from the 0x00 read after the release.
  EXPECT_EQ(ReadChunk(4)[box::kDataByte], 0xFF);
  box::ReleaseChip(link_);
  // ReleaseChip also stopped the access. It is started again so that the missing data are due to
  // the deselected chip and not to the stopped access.
  box::RestartAccess(link_);
  EXPECT_EQ(ReadChunk(4)[box::kDataByte], 0x00);
}

}  // namespace
