// The writer link's hidapi backend, the code a real box goes through, against a stand-in for the
// hidapi C functions that answers with the box emulator's firmware logic: report ID and sizes,
// read time-outs, enumeration by vendor, product and serial number, and a box that leaves the
// bus after RUN_APPLICATION and comes back re-enumerated.
#include "standin/hidapi_standin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "hidlink/attached_boxes.h"
#include "hidlink/writer_link.h"
#include "protocol/box_commands.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned short kVendor = hidlink::kBoxVendorId;
constexpr unsigned short kProduct = hidlink::kBoxProductId;

class HidapiStandinTest : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv(hidlink::kEmulatorSocketVariable);
    folder_ = fs::temp_directory_path() / ("hidapi_standin_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    hidapi_standin::Reset(folder_.string());
    // Another HID device first: enumeration must pass over it.
    hidapi_standin::Attach({"/dev/hidraw0", 0x046D, 0xC31C, L"KEYBOARD", "none", false});
    hidapi_standin::Attach({"/dev/hidraw1", kVendor, kProduct, L"BOX-A", "_Nzz10", false});
    hidapi_standin::Attach({"/dev/hidraw2", kVendor, kProduct, L"BOX-B", "_Nzz21", true});
  }
  void TearDown() override { fs::remove_all(folder_); }

  static bool Open(hidlink::WriterLink& link) {
    return link.OpenWriterLink(kVendor, kProduct, hidlink::kWantedInputBuffers, 0, false);
  }

  fs::path folder_;
};

// Catches a backend that lists other devices, loses serial numbers, or opens the wrong box.
TEST_F(HidapiStandinTest, BoxesAreFoundByVendorProductAndSerialNumber) {
  EXPECT_EQ(hidlink::ListBoxSerials(kVendor, kProduct),
            (std::vector<std::string>{"BOX-A", "BOX-B"}));
  EXPECT_FALSE(hidlink::ChooseBox("", kVendor, kProduct).chosen);
  const hidlink::BoxChoice choice = hidlink::ChooseBox("box-a", kVendor, kProduct);
  ASSERT_TRUE(choice.chosen) << choice.reason;
  EXPECT_EQ(choice.serial, "BOX-A");

  hidapi_standin::ClearLog();
  hidlink::WriterLink link;
  link.SelectBox(choice.serial);
  ASSERT_TRUE(Open(link));
  EXPECT_EQ(hidapi_standin::Log().opened_paths, (std::vector<std::string>{"/dev/hidraw1"}));
  EXPECT_TRUE(box::LinkTest(link));
  EXPECT_EQ(box::IdentifyChip(link, 0x86), std::optional<std::uint8_t>(0xFF));  // the eVOX10
  link.CloseWriterLink();
  EXPECT_EQ(hidapi_standin::Log().open_handles, 0) << "a handle was left open";
}

// Catches a report without its leading report ID, a report of the wrong size, reads into a
// buffer that is not the report's payload, and time-outs that are not the ones asked for.
TEST_F(HidapiStandinTest, ReportsCarryReportIdZeroAndReadsWaitAsAsked) {
  hidlink::WriterLink link;
  link.SelectBox("BOX-A");
  hidapi_standin::ClearLog();
  ASSERT_TRUE(Open(link));
  // hidraw holds 64 input reports: the probe keeps that many in flight.
  EXPECT_EQ(link.InputBufferCount(), 64);
  EXPECT_EQ(link.PipelineDepth(), 64);
  const hidapi_standin::CallLog& log = hidapi_standin::Log();
  EXPECT_TRUE(std::all_of(log.write_lengths.begin(), log.write_lengths.end(),
                          [](std::size_t n) { return n == 65; }));
  EXPECT_TRUE(std::all_of(log.write_report_ids.begin(), log.write_report_ids.end(),
                          [](std::uint8_t id) { return id == 0; }));
  EXPECT_TRUE(std::all_of(log.read_lengths.begin(), log.read_lengths.end(),
                          [](std::size_t n) { return n == 64; }));
  EXPECT_NE(
      std::find(log.read_timeouts.begin(), log.read_timeouts.end(), hidlink::kWriterProbeTimeoutMs),
      log.read_timeouts.end());

  hidapi_standin::ClearLog();
  link.DrainInput();
  EXPECT_EQ(log.read_timeouts, (std::vector<int>{50, 50, 50, 50, 250}));
  std::uint8_t report[hidlink::kReportSize];
  hidapi_standin::ClearLog();
  EXPECT_FALSE(link.ReadRawReport(report)) << "a reply came from nowhere";
  EXPECT_EQ(log.read_timeouts, (std::vector<int>{hidlink::kRawReadTimeoutMs}));
  EXPECT_EQ(link.MissedReplies(), 1);
  EXPECT_FALSE(link.DeviceLost());

  const box::FirmwareVersion version = box::GetVersion(link);
  EXPECT_EQ(version.major, 0x01);
  EXPECT_EQ(version.minor, 0x10);
}

// Catches a link that keeps talking to a box that has left the bus, or that cannot find it
// again once it is back running the other code.
TEST_F(HidapiStandinTest, BoxThatLeavesAfterRunApplicationIsFoundAgainReEnumerated) {
  hidapi_standin::SetGoneEnumerations(2);
  hidlink::WriterLink link;
  link.SelectBox("BOX-B");
  ASSERT_TRUE(Open(link));
  link.DrainInput();
  EXPECT_TRUE(box::GetVersion(link).IsBootCode());
  box::RunApplication(link, box::kWriterRunApplicationTimeoutMs);
  std::uint8_t report[hidlink::kReportSize];
  EXPECT_FALSE(link.ReadRawReport(report));
  EXPECT_TRUE(link.DeviceLost()) << "the old handle still answers";
  link.CloseWriterLink();

  EXPECT_FALSE(Open(link)) << "opened while the box was off the bus";
  EXPECT_FALSE(Open(link));
  ASSERT_TRUE(Open(link));
  EXPECT_FALSE(link.DeviceLost());
  link.DrainInput();
  const box::FirmwareVersion version = box::GetVersion(link);
  EXPECT_FALSE(version.IsBootCode());
  EXPECT_EQ(version.major, 0x01);
  link.CloseWriterLink();
  EXPECT_EQ(hidapi_standin::Log().open_handles, 0);
}

// Catches a pipelined transfer that the hidapi path would garble: a chunk written through the
// backend reads back the same.
TEST_F(HidapiStandinTest, DataWrittenThroughTheBackendReadsBack) {
  hidlink::WriterLink link;
  link.SelectBox("BOX-A");
  ASSERT_TRUE(Open(link));
  link.DrainInput();
  ASSERT_TRUE(box::CheckChip(link, 0x81, 0, false));
  box::Payload request{};
  request[box::kCommandByte] = box::kWriteData;
  request[box::kLengthByte] = 4;
  const std::uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
  std::copy(std::begin(data), std::end(data), request.begin() + box::kDataByte);
  std::uint8_t reply[hidlink::kReportSize];
  ASSERT_TRUE(link.WriteReport(request.data()));
  static_cast<void>(link.ReadReport(reply, 1000));  // the write's own reply is not looked at
  box::RestartAccess(link);
  EXPECT_EQ(hidapi_standin::ChipBytes("/dev/hidraw1", 4),
            (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

}  // namespace
