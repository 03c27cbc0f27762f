// Several boxes: the VOXBOX_SOCKET list, serial matching, and choosing a box among emulators.
#include "hidlink/attached_boxes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <string>
#include <vector>

#include "hidlink/writer_link.h"
#include "voxbox/voxbox_process.h"

namespace {

using voxbox::testing::VoxboxProcess;

TEST(SplitSocketListTest, SplitsAtColonsKeepingOrderAndSkippingEmptyEntries) {
  const struct {
    const char* value;
    std::vector<std::string> paths;
  } cases[] = {
      {"/tmp/a.sock", {"/tmp/a.sock"}},
      {"/tmp/b.sock:/tmp/a.sock", {"/tmp/b.sock", "/tmp/a.sock"}},
      {"::/x::/y:", {"/x", "/y"}},
      {"", {}},
      {":", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hidlink::SplitSocketList(c.value), c.paths) << c.value;
}

TEST(SerialMatchesTest, WholeSerialIgnoringCaseAndNeverAnEmptyRequest) {
  const struct {
    const char* attached;
    const char* requested;
    bool matches;
  } cases[] = {
      {"VB00C0FFEE", "VB00C0FFEE", true},
      {"VB00C0FFEE", "vb00c0ffee", true},
      {"VB00C0FFEE", "VB00C0FFE", false},  // a prefix is another box
      {"VB00C0FFEE", "B00C0FFEE", false},  // so is a suffix
      {"VB00C0FFEE", "VB00C0FFEE ", false},
      {"", "", false},
      {"A", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hidlink::SerialMatches(c.attached, c.requested), c.matches)
        << c.attached << " / " << c.requested;
}

class SeveralBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first_.Start({"--serial", "BOX-ONE"}));
    ASSERT_TRUE(second_.Start({"--serial", "BOX-TWO"}));
    AttachBoth();
  }
  void TearDown() override { unsetenv(hidlink::kEmulatorSocketVariable); }
  void AttachBoth() {
    setenv(hidlink::kEmulatorSocketVariable,
           (first_.SocketPath() + ":" + second_.SocketPath()).c_str(), 1);
  }
  bool Open(hidlink::WriterLink& link) {
    return link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false);
  }

  VoxboxProcess first_;
  VoxboxProcess second_;
};

TEST_F(SeveralBoxesTest, ListsEveryBoxWithItsSerialInSocketOrder) {
  EXPECT_EQ(hidlink::ListBoxSerials(hidlink::kBoxVendorId, hidlink::kBoxProductId),
            (std::vector<std::string>{"BOX-ONE", "BOX-TWO"}));
}

// Catches a tool that would work "the first box" when the user has not said which.
TEST_F(SeveralBoxesTest, ChoosingWithoutSerialIsRefusedNamingEverySerial) {
  const hidlink::BoxChoice choice =
      hidlink::ChooseBox("", hidlink::kBoxVendorId, hidlink::kBoxProductId);
  EXPECT_FALSE(choice.chosen);
  EXPECT_NE(choice.reason.find("BOX-ONE, BOX-TWO"), std::string::npos) << choice.reason;
}

TEST_F(SeveralBoxesTest, ChoosesTheNamedBoxAndRefusesASerialOfNoBox) {
  const hidlink::BoxChoice named =
      hidlink::ChooseBox("box-two", hidlink::kBoxVendorId, hidlink::kBoxProductId);
  EXPECT_TRUE(named.chosen);
  EXPECT_EQ(named.serial, "BOX-TWO");
  const hidlink::BoxChoice unknown =
      hidlink::ChooseBox("BOX-THREE", hidlink::kBoxVendorId, hidlink::kBoxProductId);
  EXPECT_FALSE(unknown.chosen);
  EXPECT_NE(unknown.reason.find("BOX-THREE"), std::string::npos) << unknown.reason;
  EXPECT_NE(unknown.reason.find("BOX-ONE, BOX-TWO"), std::string::npos) << unknown.reason;
}

// A link with a selected serial opens that box or none; it must not fall back to another.
TEST_F(SeveralBoxesTest, SelectedSerialOpensOnlyThatBox) {
  hidlink::WriterLink link{30};
  link.SelectBox("BOX-TWO");
  EXPECT_TRUE(Open(link));
  link.CloseWriterLink();
  setenv(hidlink::kEmulatorSocketVariable, first_.SocketPath().c_str(), 1);
  EXPECT_FALSE(Open(link));
  EXPECT_FALSE(link.IsOpen());
}

// Listing reads each box's greeting; a box in use must keep answering its host.
TEST_F(SeveralBoxesTest, ListingTakesNoBoxFromTheHostUsingIt) {
  hidlink::WriterLink link{30};
  link.SelectBox("BOX-ONE");
  ASSERT_TRUE(Open(link));
  link.DrainInput();
  ASSERT_EQ(hidlink::ListBoxSerials(hidlink::kBoxVendorId, hidlink::kBoxProductId).size(), 2u);
  std::array<std::uint8_t, hidlink::kPayloadSize> nop{};
  nop[1] = 1;
  std::uint8_t reply[hidlink::kReportSize + 1] = {};
  for (std::uint8_t mark : {0x51, 0x52}) {
    nop[62] = mark;
    ASSERT_TRUE(link.WriteReport(nop.data()));
    ASSERT_EQ(link.ReadReport(reply, 2000), 64);
  }
  EXPECT_EQ(reply[62], 0x51);
}

// With one box, choosing opens nothing: a box that drops its first connection still gives the
// tool's own open that fault.
TEST(OneBoxTest, ChoosingWithoutSerialOpensNothing) {
  VoxboxProcess box;
  ASSERT_TRUE(box.Start({"--fault-refuse-opens", "1"}));
  EXPECT_TRUE(hidlink::ChooseBox("", hidlink::kBoxVendorId, hidlink::kBoxProductId).chosen);
  hidlink::WriterLink link{30};
  EXPECT_FALSE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
  EXPECT_TRUE(link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId, 64, 0, false));
}

TEST(DefaultSerialTest, EmulatorStatesADefaultSerial) {
  VoxboxProcess box;
  ASSERT_TRUE(box.Start());
  const std::vector<std::string> serials =
      hidlink::ListBoxSerials(hidlink::kBoxVendorId, hidlink::kBoxProductId);
  ASSERT_EQ(serials.size(), 1u);
  EXPECT_EQ(serials[0].substr(0, 2), "VB");
  EXPECT_EQ(serials[0].size(), 10u);
}

}  // namespace
