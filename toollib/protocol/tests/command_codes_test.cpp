// The box's command codes and report layout written out as literal bytes. The tools and the
// emulator both take them from box_commands.h, so a wrong value there would pass every
// end-to-end test and still fail against a real writer box; this table is the independent copy.
#include <gtest/gtest.h>

#include <cstdint>

#include "protocol/box_commands.h"

namespace box {
namespace {

struct CodeRow {
  const char* name;
  int shared;  // from the header
  int wire;    // as the box's firmware reads it
};

TEST(BoxCommandBytes, CommandCodesAreTheBoxFirmwareCodes) {
  const CodeRow rows[] = {
      {"NOP", kNop, 0x00},
      {"FETCH", kFetch, 0x01},
      {"ECHO", kEcho, 0x02},
      {"SELECT_CHIP", kSelectChip, 0x10},
      {"POWER_CHIP", kPowerChip, 0x11},
      {"ACCESS_START", kAccessStart, 0x12},
      {"ACCESS_STOP", kAccessStop, 0x13},
      {"SET_ADDRESS", kSetAddress, 0x14},
      {"READ_DATA", kReadData, 0x15},
      {"WRITE_DATA", kWriteData, 0x16},
      {"WRITE_END", kWriteEnd, 0x17},
      {"GET_VERSION", kGetVersion, 0x80},
      {"PROGRAM_RECORD", kProgramRecord, 0x82},
      {"ERASE_BLOCKS", kEraseBlocks, 0x83},
      {"RUN_APPLICATION", kRunApplication, 0xFA},
      {"ENTER_BOOT", kEnterBoot, 0xFF},
  };
  for (const CodeRow& row : rows)
    EXPECT_EQ(row.shared, row.wire) << row.name;
}

TEST(BoxCommandBytes, ReportLayoutIsTheBoxFirmwareLayout) {
  const CodeRow rows[] = {
      {"command byte", kCommandByte, 0},
      {"length byte", kLengthByte, 1},
      {"boot address byte", kBootAddressByte, 2},
      {"echo high byte", kEchoHighByte, 3},
      {"echo low byte", kEchoLowByte, 4},
      {"data byte", kDataByte, 5},
      {"largest chunk", kMaxChunk, 48},
      {"sequence byte", kSequenceByte, 62},
      {"chip id byte", kChipIdByte, 5},
      {"forced byte", kForcedByte, 6},
      {"chip answer first", kChipAnswerFirst, 0x5A},
      {"chip answer second", kChipAnswerSecond, 0xA5},
      {"detection byte", kDetectionByte, 7},
      {"second identification byte", kSecondIdentificationByte, 8},
      {"major byte", kMajorByte, 5},
      {"minor byte", kMinorByte, 6},
      {"boot code marker", kBootCodeMarker, 0x80},
  };
  for (const CodeRow& row : rows)
    EXPECT_EQ(row.shared, row.wire) << row.name;
}

// A request starts with its command and length, the rest zero: the codes above reach the wire
// at the bytes the box reads.
TEST(BoxCommandBytes, RequestCarriesCommandAndLengthInItsFirstBytes) {
  const Payload request = MakeRequest(kReadData, 48);
  EXPECT_EQ(request[0], 0x15);
  EXPECT_EQ(request[1], 48);
  for (std::size_t i = 2; i < request.size(); ++i)
    EXPECT_EQ(request[i], 0) << i;
}

}  // namespace
}  // namespace box
