#include "link_values.h"

#include <gtest/gtest.h>

namespace {

using linker::quoted_text;

TEST(LinkValues, QuotedTextNeedsEqualsQuoteAndFinalQuote) {
  EXPECT_EQ(quoted_text("=\"a b\"", false), "a b");
  EXPECT_EQ(quoted_text("=\"\"", true), "");
  EXPECT_FALSE(quoted_text("=\"\"", false));
  EXPECT_FALSE(quoted_text("= \"x\"", false));  // blank before the quote
  EXPECT_FALSE(quoted_text("=\"x\" ", false));  // blank after the closing quote
  EXPECT_FALSE(quoted_text("=\"", true));
  EXPECT_FALSE(quoted_text("\"x\"", false));
  EXPECT_FALSE(quoted_text("", true));
}

TEST(LinkValues, TrailingControlAndHighBytesGoSpacesStay) {
  EXPECT_EQ(linker::trim_line_end("%A@ \r\n"), "%A@ ");
  EXPECT_EQ(linker::trim_line_end("ab\x80\xff\x01"), "ab");
  EXPECT_EQ(linker::trim_line_end("\n\r"), "");
}

TEST(LinkValues, HexStopsAtFirstOtherCharacterAndWraps) {
  std::size_t digits = 99;
  EXPECT_EQ(linker::parse_hex("1F400xyz", &digits), 0x1F400u);
  EXPECT_EQ(digits, 5u);
  EXPECT_EQ(linker::parse_hex("", &digits), 0u);
  EXPECT_EQ(digits, 0u);
  EXPECT_EQ(linker::parse_hex("aBcD"), 0xABCDu);
  EXPECT_EQ(linker::parse_hex("123456789"), 0x23456789u);
}

TEST(LinkValues, CopyRangesTakeAnyTextBetweenMarks) {
  auto ranges = linker::parse_copy_ranges("=\"[10:1F] to anything [20:2F]\"");
  ASSERT_TRUE(ranges);
  EXPECT_EQ(ranges->source_start, 0x10u);
  EXPECT_EQ(ranges->source_end, 0x1Fu);
  EXPECT_EQ(ranges->target_start, 0x20u);
  EXPECT_EQ(ranges->target_end, 0x2Fu);
  EXPECT_FALSE(linker::parse_copy_ranges("=\"[10:1F][20:"));
  EXPECT_FALSE(linker::parse_copy_ranges("=\"[10:1F]\""));
}

TEST(LinkValues, CopyMovesAtMost1025Bytes) {
  EXPECT_TRUE(linker::copy_ranges_acceptable({0x10, 0x410, 0x1000, 0x1400}));
  EXPECT_FALSE(linker::copy_ranges_acceptable({0x10, 0x411, 0x1000, 0x1401}));
  EXPECT_FALSE(linker::copy_ranges_acceptable({0x20, 0x10, 0x30, 0x20}));
  EXPECT_FALSE(linker::copy_ranges_acceptable({0x10, 0x1F, 0x20, 0x30}));
}

}  // namespace
