/*
 * Checks the helpers that take apart a script line's value: quoted text, line ends, hex numbers
 * and copy ranges. Each test calls them directly on literal text, with no files or shared state.
 */
#include "link_values.h"

#include <gtest/gtest.h>

namespace {

using linker::QuotedText;

TEST(LinkValues, QuotedTextNeedsEqualsQuoteAndFinalQuote) {
  EXPECT_EQ(QuotedText("=\"a b\"", false), "a b");
  EXPECT_EQ(QuotedText("=\"\"", true), "");
  // The second argument decides whether empty text between the quotes is accepted.
  EXPECT_FALSE(QuotedText("=\"\"", false));
  EXPECT_FALSE(QuotedText("= \"x\"", false));  // blank before the quote
  EXPECT_FALSE(QuotedText("=\"x\" ", false));  // blank after the closing quote
  // One quote cannot serve as both the opening and the closing one.
  EXPECT_FALSE(QuotedText("=\"", true));
  EXPECT_FALSE(QuotedText("\"x\"", false));
  EXPECT_FALSE(QuotedText("", true));
}

TEST(LinkValues, TrailingControlAndHighBytesGoSpacesStay) {
  EXPECT_EQ(linker::TrimLineEnd("%A@ \r\n"), "%A@ ");
  EXPECT_EQ(linker::TrimLineEnd("ab\x80\xff\x01"), "ab");
  EXPECT_EQ(linker::TrimLineEnd("\n\r"), "");
}

TEST(LinkValues, HexStopsAtFirstOtherCharacterAndWraps) {
  // Starts at a value no case gives, so the check proves that the count is written.
  std::size_t digits = 99;
  EXPECT_EQ(linker::ParseHex("1F400xyz", &digits), 0x1F400u);
  EXPECT_EQ(digits, 5u);
  EXPECT_EQ(linker::ParseHex("", &digits), 0u);
  EXPECT_EQ(digits, 0u);
  EXPECT_EQ(linker::ParseHex("aBcD"), 0xABCDu);
  // Nine digits overflow 32 bits: the leading 1 is shifted out and the low eight digits stay.
  EXPECT_EQ(linker::ParseHex("123456789"), 0x23456789u);
}

TEST(LinkValues, CopyRangesTakeAnyTextBetweenMarks) {
  auto ranges = linker::ParseCopyRanges("=\"[10:1F] to anything [20:2F]\"");
  ASSERT_TRUE(ranges);
  EXPECT_EQ(ranges->source_start, 0x10u);
  EXPECT_EQ(ranges->source_end, 0x1Fu);
  EXPECT_EQ(ranges->target_start, 0x20u);
  EXPECT_EQ(ranges->target_end, 0x2Fu);
  EXPECT_FALSE(linker::ParseCopyRanges("=\"[10:1F][20:"));
  EXPECT_FALSE(linker::ParseCopyRanges("=\"[10:1F]\""));
}

TEST(LinkValues, CopyMovesAtMost1025Bytes) {
  // Both ends count: 0x410 - 0x10 + 1 is 1025 bytes, and the next row has 1026.
  EXPECT_TRUE(linker::CopyRangesAcceptable({0x10, 0x410, 0x1000, 0x1400}));
  EXPECT_FALSE(linker::CopyRangesAcceptable({0x10, 0x411, 0x1000, 0x1401}));
  // The last two rows fail for a range that ends before it starts, and for 16 source bytes against
  // 17 target bytes.
  EXPECT_FALSE(linker::CopyRangesAcceptable({0x20, 0x10, 0x30, 0x20}));
  EXPECT_FALSE(linker::CopyRangesAcceptable({0x10, 0x1F, 0x20, 0x30}));
}

}  // namespace
