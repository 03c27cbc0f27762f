// The writer link's hidapi backend, the code a real box goes through, against a stand-in for the
// hidapi C functions that answers with the box emulator's firmware logic: report ID and sizes,
// read time-outs, enumeration by vendor, product and serial number, and a box that leaves the
// bus after RUN_APPLICATION and comes back re-enumerated.
#include "standin/hidapi_standin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "hid_device.h"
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
    hidapi_standin::Attach({Node(0), 0x046D, 0xC31C, L"KEYBOARD", "none", false});
    hidapi_standin::Attach({Node(1), kVendor, kProduct, L"BOX-A", "_Nzz10", false});
    hidapi_standin::Attach({Node(2), kVendor, kProduct, L"BOX-B", "_Nzz21", true});
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Where the device node of hidraw device `number` stands in.
  std::string Node(int number) const {
    return (folder_ / ("hidraw" + std::to_string(number))).string();
  }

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
  EXPECT_EQ(hidapi_standin::Log().opened_paths, (std::vector<std::string>{Node(1)}));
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
  EXPECT_EQ(hidapi_standin::ChipBytes(Node(1), 4),
            (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

std::string HolderText(pid_t pid) {
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  return "process " + std::to_string(pid) + " (" + name + ")";
}

// One run per box whatever its serial number (30 three-byte characters once made a lock name
// too long): a second link finds the box held, names the holder and sends it nothing; once the
// first link closes, the box is free.
TEST_F(HidapiStandinTest, BoxOpenInOneLinkIsBusyForEveryOther) {
  hidapi_standin::Attach({Node(3), kVendor, kProduct, std::wstring(30, L'\x20AC'), "_Nzz21"});
  std::string serial;
  for (int i = 0; i < 30; ++i)
    serial += "\xE2\x82\xAC";
  hidlink::WriterLink first;
  first.SelectBox(serial);
  ASSERT_TRUE(Open(first));
  hidapi_standin::ClearLog();
  hidlink::WriterLink second;
  second.SelectBox(serial);
  EXPECT_FALSE(
      second.OpenWriterLinkWithFallback(kVendor, kProduct, hidlink::kWantedInputBuffers, 0));
  EXPECT_TRUE(hidapi_standin::Log().opened_paths.empty()) << "the held box was opened";
  EXPECT_TRUE(hidapi_standin::Log().write_lengths.empty()) << "the held box was sent a report";
  const std::string holder = HolderText(getpid());
  EXPECT_EQ(second.BusyHolder(), holder);
  EXPECT_EQ(second.OpenFailureHint(),
            "The writer box " + serial + " is in use by " + holder + "; nothing was sent to it.");
  EXPECT_TRUE(box::LinkTest(first)) << "the holder was disturbed";
  first.CloseWriterLink();
  EXPECT_TRUE(Open(second));
  EXPECT_TRUE(second.BusyHolder().empty());
}

// The device node's lock itself, on files standing in for nodes: what is locked, what is
// refused, and who holds a lock taken by another process.
TEST_F(HidapiStandinTest, DeviceNodeLockRefusesWhatIsNoNodeAndNamesTheHolder) {
  using Result = hidlink::DeviceNodeLock::Result;
  const std::string node = Node(1);
  const std::string fifo = (folder_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    Result result;
  } cases[] = {
      {"free node", node, Result::kLocked},
      {"missing node", (folder_ / "hidraw9").string(), Result::kFailed},
      {"folder", folder_.string(), Result::kFailed},
      {"FIFO: refused without waiting for a writer", fifo, Result::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const hidlink::DeviceNodeLock lock = hidlink::LockDeviceNode(c.path);
    EXPECT_EQ(lock.result, c.result);
    EXPECT_EQ(lock.fd >= 0, c.result == Result::kLocked);
    if (lock.fd >= 0)
      close(lock.fd);
  }

  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(done[1]);
    const hidlink::DeviceNodeLock held = hidlink::LockDeviceNode(node);
    char byte = held.result == Result::kLocked ? 'L' : 'F';
    static_cast<void>(write(ready[1], &byte, 1));
    static_cast<void>(read(done[0], &byte, 1));  // until the parent has looked
    _exit(0);
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'L');
  const hidlink::DeviceNodeLock refused = hidlink::LockDeviceNode(node);
  EXPECT_EQ(refused.result, Result::kBusy);
  EXPECT_EQ(refused.fd, -1);
  EXPECT_EQ(refused.holder, HolderText(child));
  for (const int fd : {ready[0], ready[1], done[0], done[1]})
    close(fd);
  waitpid(child, nullptr, 0);
  // The kernel released the lock with the process.
  const hidlink::DeviceNodeLock again = hidlink::LockDeviceNode(node);
  EXPECT_EQ(again.result, Result::kLocked);
  close(again.fd);
}

}  // namespace
