// The 24-bit file sum and the label tables of the firmware check.
#include "startup/startup_checks.h"

#include "testing/test_support.h"

#include <gtest/gtest.h>

namespace workbench {
namespace {

struct SumCase {
  std::string bytes;
  uint32_t sum;
};

// Catches bytes summed as signed chars and a sum that is not cut to 24 bits.
TEST(FileSum24Test, SumsUnsignedBytesModulo2To24) {
  testing::ScratchFolder folder;
  const std::vector<SumCase> cases = {
      {"", 0},
      {std::string("\x01\x02\xff", 3), 0x000102},
      {std::string(70000, '\xff'), 0x105E90},
      {std::string(65794, '\xff'), (65794u * 255u) & 0xFFFFFF},  // wraps past 2^24
  };
  for (const SumCase& row : cases) {
    testing::WriteText(folder.File("file.bin"), row.bytes);
    EXPECT_EQ(FileSum24(folder.File("file.bin")), row.sum) << row.bytes.size() << " bytes";
  }
  EXPECT_EQ(FileSum24(folder.File("missing.bin")), std::nullopt);
}

struct LabelCase {
  int32_t result;
  LabelText version;
  LabelText update;
};

TEST(FirmwareLabelTest, EachUpdaterResultHasItsLabel) {
  const LabelText done{"Done", LabelColour::kBlue};
  const LabelText update_failed{"Firmware update Failed!"};
  const LabelText incorrect{"Incorrect writer firmware detected."};
  const std::vector<LabelCase> cases = {
      {0, done, done},
      {-6, incorrect, update_failed},
      {-7, incorrect, update_failed},
      {-8, incorrect, update_failed},
      {-5, {"FCS error: 0002"}, {"FCS error: 0002"}},
      {-4, {"USB writer connection Failure!"}, {"USB writer connection Failure!"}},
      {-1, {"FCS error: 0001"}, {"FCS error: 0001"}},
      {-9, {"FCS error: 0004"}, {"FCS error: 0004"}},
      {97, {"FCS error: 0004"}, {"FCS error: 0004"}},
      {98, {"FCS error: 0004"}, {"FCS error: 0004"}},
  };
  for (const LabelCase& row : cases) {
    EXPECT_EQ(FirmwareVersionLabel(row.result), row.version) << row.result;
    EXPECT_EQ(FirmwareUpdateLabel(row.result), row.update) << row.result;
    EXPECT_EQ(OffersFirmwareUpdate(row.result), row.version == incorrect) << row.result;
  }
}

}  // namespace
}  // namespace workbench
