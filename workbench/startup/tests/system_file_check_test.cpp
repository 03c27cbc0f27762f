// The label tables of the firmware check.
#include <gtest/gtest.h>

#include "startup/startup_checks.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

// The two labels are what one updater result must show after the version check and after the
// update run; they differ only for -6, -7 and -8.
struct LabelCase {
  int32_t result;
  LabelText version;
  LabelText update;
};

TEST(FirmwareLabelTest, EachUpdaterResultHasItsLabel) {
  const LabelText done{"Done", LabelColour::kBlue};
  const LabelText update_failed{"Firmware update Failed!"};
  const LabelText incorrect{"Incorrect writer firmware detected."};
  // The number in an "FCS error" text is not the result itself: -5 reads 0002, while -9, 97 and 98
  // all read 0004.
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
    // The offer is tied to the version label, so -6, -7 and -8 must give true, and 0 or -4 false.
    EXPECT_EQ(OffersFirmwareUpdate(row.result), row.version == incorrect) << row.result;
  }
}

}  // namespace
}  // namespace workbench
