// voxbox as a program: it stops cleanly on SIGTERM, a chip keeps what one run programmed, and an
// unplugged box leaves the bus for good.
#include "voxbox/voxbox_process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "hidlink/writer_link.h"
#include "kitfiles/chip_table.h"
#include "protocol/box_commands.h"

namespace {

using voxbox::testing::VoxboxProcess;

TEST(VoxboxProcessTest, StopsOnSigtermAndRemovesItsSocket) {
  VoxboxProcess box;
  ASSERT_TRUE(box.Start());
  // Checking the socket while the box runs gives the later check its meaning: its absence after
  // Stop() then shows removal, not a socket that was never made.
  EXPECT_TRUE(std::filesystem::exists(box.SocketPath()));
  EXPECT_EQ(box.Stop(), 0);
  EXPECT_FALSE(std::filesystem::exists(box.SocketPath()));
}

TEST(VoxboxProcessTest, RefusesABadCommandLine) {
  VoxboxProcess box;
  EXPECT_FALSE(box.Start({"--queue", "none"}));
  EXPECT_FALSE(box.Running());
}

void WriteTwoBytes(hidlink::WriterLink& link) {
  // A failed ASSERT in a void helper leaves only the helper, so the calling test still closes the
  // link and stops the box before it ends as failed.
  ASSERT_TRUE(box::CheckChip(link, 0x86, 6, false));
  box::Payload write = box::MakeRequest(box::kWriteData, 2);
  // The two values differ, so a read-back with the bytes swapped fails as well.
  write[box::kDataByte] = 0xFE;
  write[box::kDataByte + 1] = 0x7F;
  box::Exchange(link, write, 1000);
  box::Exchange(link, box::MakeRequest(box::kWriteEnd, 1), 500);
  box::ReleaseChip(link);
}

// A chip programmed by one run is read by the next.
TEST(VoxboxProcessTest, ChipKeepsWhatAnEarlierRunProgrammed) {
  VoxboxProcess box;
  hidlink::WriterLink link{30};
  ASSERT_TRUE(box.Start());
  ASSERT_TRUE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  WriteTwoBytes(link);
  link.CloseWriterLink();
  ASSERT_EQ(box.Stop(), 0);

  // The first process has exited with 0 by now, so the bytes read below cannot come from its
  // memory.
  ASSERT_TRUE(box.Start());
  ASSERT_TRUE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  ASSERT_TRUE(box::CheckChip(link, 0x86, 6, false));
  box::Exchange(link, box::MakeRequest(box::kReadData, 2), 1000);
  box::Payload reply{};
  box::Exchange(link, box::MakeRequest(box::kFetch), 1000, 0, &reply);
  EXPECT_EQ(reply[box::kDataByte], 0xFE);
  EXPECT_EQ(reply[box::kDataByte + 1], 0x7F);
}

// Catches a box that answers on after it was unplugged, or that comes back on the bus.
TEST(VoxboxProcessTest, UnpluggedBoxLeavesTheBusAtItsRequest) {
  VoxboxProcess box;
  hidlink::WriterLink link{30};
  ASSERT_TRUE(box.Start({"--fault-unplug", "app:0x80"}));
  ASSERT_TRUE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  EXPECT_TRUE(box::LinkTest(link));
  EXPECT_FALSE(link.DeviceLost());
  static_cast<void>(box::GetVersion(link));  // unplugged at this request
  EXPECT_TRUE(link.DeviceLost());
  EXPECT_FALSE(std::filesystem::exists(box.SocketPath()));
  link.CloseWriterLink();
  EXPECT_FALSE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
}

// The operator's swaps reach the host on the connection it holds: a chip seated, the socket
// emptied, a chip of another family with its own file, and one answering a foreign byte.
TEST(VoxboxProcessTest, ControlSocketSwapsTheChipUnderAHeldConnection) {
  VoxboxProcess box;
  hidlink::WriterLink link{30};
  ASSERT_TRUE(box.Start({"--chip", "none"}));
  ASSERT_TRUE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  EXPECT_EQ(box::IdentifyChip(link, 0x86), std::nullopt);

  std::string answer;
  EXPECT_FALSE(box.Tell("seat " + box.Folder() + "/a.bin", &answer));
  EXPECT_NE(answer.find("needs a chip family code"), std::string::npos) << answer;
  ASSERT_TRUE(box.Tell("seat " + box.Folder() + "/a.bin _Nzz10", &answer)) << answer;
  const std::optional<std::uint8_t> first = box::IdentifyChip(link, 0x86);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::filesystem::file_size(box.Folder() + "/a.bin"),
            kitfiles::ChipOfFamilyCode("_Nzz10")->Size())
      << "a seated chip's file takes the chip's size";

  ASSERT_TRUE(box.Tell("empty"));
  EXPECT_EQ(box::IdentifyChip(link, 0x86), std::nullopt);
  ASSERT_TRUE(box.Tell("seat " + box.Folder() + "/b.bin 0x62"));
  EXPECT_EQ(box::IdentifyChip(link, 0x86), std::optional<std::uint8_t>{0x62})
      << "the family of the chip seated last, with the byte asked for";
  ASSERT_TRUE(box.Tell("seat " + box.Folder() + "/a.bin"));
  EXPECT_EQ(box::IdentifyChip(link, 0x86), first) << "a new seat answers its own byte again";
  EXPECT_TRUE(link.IsOpen());
  EXPECT_FALSE(link.DeviceLost());
}

}  // namespace
