#include "firmware.h"

#include <gtest/gtest.h>

#include "kitdata/firmware_image.h"
#include "test_firmware.h"

namespace updater {
namespace {

// The image the tool downloads must be the release it compares boxes against; otherwise a
// freshly updated box would fail the next version check.
TEST(CarriedFirmware, HoldsTheReleaseTheVersionCheckExpects) {
  const std::size_t offset = kitdata::kFirmwareImageVersionOffset;
  const FirmwareRecord record =
      DecipherRecord(testing::KitCipherContext(), CarriedFirmware(), offset - offset % kRecordSize);
  EXPECT_EQ(record[offset % kRecordSize], kReleaseMajor);
  EXPECT_EQ(record[offset % kRecordSize + 1], kReleaseMinor);
}

}  // namespace
}  // namespace updater
