// The conversion dialog's rate: its arrows offer only rates the chip plays exactly (from a typed
// 7000 Hz to 8000 Hz, not 8000 Hz plus a step), and stop at the converter's range.
#include "ui/conversion_dialog.h"

#include <gtest/gtest.h>

#include <QSpinBox>

#include "core/converted_voice.h"
#include "testing/ui_test_support.h"

namespace workbench {
namespace {

TEST(ConversionDialogTest, RateArrowsStepThroughExactChipRates) {
  testing::Application();
  audioconv::Settings settings = DefaultConversion();
  settings.rate_hz = 7000;
  ConversionDialog dialog("/no/such/source.flac", settings);
  auto* rate = dialog.findChild<QSpinBox*>("SE_ConvRate");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(dialog.Settings().rate_hz, 7000) << "a rate as it was stays until changed";
  rate->stepUp();
  EXPECT_EQ(rate->value(), 8000);
  rate->stepUp();
  EXPECT_EQ(rate->value(), 10000);
  rate->stepBy(-3);
  EXPECT_EQ(rate->value(), 5000);
  rate->stepDown();
  rate->stepDown();
  EXPECT_EQ(rate->value(), 4000);
  rate->setValue(31250);
  rate->stepUp();
  EXPECT_EQ(rate->value(), 31250);
  EXPECT_EQ(dialog.Settings().rate_hz, 31250);
}

}  // namespace
}  // namespace workbench
