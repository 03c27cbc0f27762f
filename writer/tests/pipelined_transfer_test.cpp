#include "transfer/pipelined_transfer.h"

#include <gtest/gtest.h>

#include <numeric>

#include "fake_box_link.h"

namespace writer {
namespace {

using testing_support::FakeBoxLink;
using testing_support::MemoryImage;

// Lengths of the requests with one command, in sending order, so that NOP and WRITE_END do not
// blur the chunk pattern.
std::vector<uint8_t> Lengths(const FakeBoxLink& box, uint8_t command) {
  std::vector<uint8_t> lengths;
  for (const auto& request : box.requests) {
    if (request.command == command)
      lengths.push_back(request.length);
  }
  return lengths;
}

// i * 7 alone repeats every 256 bytes. Adding i >> 8 makes byte 256 a 1 where byte 0 is 0, so data
// displaced by a whole page is noticed.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return bytes;
}

// Catches a pipeline that drops the wrong reply or reads one too few after the closing NOP.
TEST(PipelineShape, TwoBytesWithDepthOneComeBackAfterTheClosingNop) {
  // The reply to the read request is the stale 0xEE block; the two data bytes arrive only as the
  // reply to the NOP.
  FakeBoxLink box(64, 1);
  box.memory[0] = 0x12;
  box.memory[1] = 0x34;
  uint8_t bytes[2] = {};
  ASSERT_TRUE(ReadIntoMemory(box, bytes, 0, 1));
  ASSERT_EQ(box.requests.size(), 2u);
  EXPECT_EQ(box.requests[0].command, box::kReadData);
  EXPECT_EQ(box.requests[0].length, 2);
  EXPECT_EQ(box.requests[1].command, box::kNop);
  EXPECT_EQ(box.requests[1].length, 1);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
}

// Catches priming past the end of a short range or a steady state that sends empty chunks.
TEST(PipelineShape, ShortRangeStopsPrimingAtTheEmptyChunk) {
  FakeBoxLink box(256, 4);
  std::vector<uint8_t> bytes(100);
  ASSERT_TRUE(ReadIntoMemory(box, bytes.data(), 0, 99));
  EXPECT_EQ(Lengths(box, box::kReadData), (std::vector<uint8_t>{48, 48, 4}));
  // Three reads and the NOP: depth 4 would allow a fourth read, but the range is used up after 48
  // + 48 + 4 bytes.
  EXPECT_EQ(box.requests.size(), 4u);
  EXPECT_LE(box.max_in_flight, 4u);
}

TEST(PipelineShape, ThousandBytesGoInFortyEightByteChunksAndAFortyByteTail) {
  FakeBoxLink box(1000, 3);
  CompareResult result;
  ASSERT_TRUE(ReadAndCompare(box, nullptr, 0, 999, 0, 16, result));
  // 20 * 48 = 960, which leaves 40 bytes for the last chunk.
  std::vector<uint8_t> expected(20, 48);
  expected.push_back(40);
  EXPECT_EQ(Lengths(box, box::kReadData), expected);
  EXPECT_LE(box.max_in_flight, 3u);
}

// Catches a write run that forgets to close the write with WRITE_END and a NOP.
TEST(PipelineShape, WriteRunsEndWithWriteEndAndNop) {
  FakeBoxLink box(64, 2);
  // Zeros, because the fake can only clear bits: address 9 then proves the last byte was written,
  // and address 10 that nothing went past it.
  const std::vector<uint8_t> bytes(10, 0x00);
  ASSERT_TRUE(WriteFromMemory(box, bytes.data(), 0, 9));
  ASSERT_GE(box.requests.size(), 3u);
  const auto& last = box.requests;
  EXPECT_EQ(last[last.size() - 2].command, box::kWriteEnd);
  EXPECT_EQ(last[last.size() - 1].command, box::kNop);
  EXPECT_EQ(box.memory[9], 0x00);
  EXPECT_EQ(box.memory[10], 0xFF);
}

TEST(PipelineShape, ClosedLinkSendsNothing) {
  FakeBoxLink box(64);
  box.open = false;
  CompareResult result;
  EXPECT_FALSE(ReadAndCompare(box, nullptr, 0, 63, 0, 16, result));
  EXPECT_TRUE(box.requests.empty());
}

// Catches a steady state that keeps sending after a lost reply, or waits for more replies.
TEST(PipelineFaults, LostReplyEndsTheRunAtOnce) {
  FakeBoxLink box(4096, 4);
  // The fake leaves out this one reply and still queues the later ones, so the queue is one short.
  // A ReadRawReport on an empty queue sets failed_read, and each request sent after that is
  // counted.
  box.lose_reply_to_request = 20;
  CompareResult result;
  EXPECT_FALSE(ReadAndCompare(box, nullptr, 0, 4095, 1, 16, result));
  EXPECT_EQ(result.pass_ratio, 0.0f);
  EXPECT_EQ(box.requests_after_failure, 0);
}

// A box that claims more or fewer bytes than asked must not pass unread addresses as verified.
TEST(PipelineFaults, GarbageReplyCountsFailTheCompare) {
  // 480 bytes make ten full chunks, so 48 is the only right count. The data itself stays correct,
  // which means only a check of the count byte can fail these runs.
  for (int count : {0, 47, 60, 0xC0}) {
    FakeBoxLink box(480, 4);
    box.reply_count_override = count;
    CompareResult result;
    EXPECT_FALSE(ReadAndCompare(box, nullptr, 0, 479, 0, 16, result)) << count;
    std::vector<uint8_t> bytes(480);
    FakeBoxLink reader(480, 4);
    reader.reply_count_override = count;
    EXPECT_FALSE(ReadIntoMemory(reader, bytes.data(), 0, 479)) << count;
  }
}

TEST(BlankCompare, ErasedChipPassesWithFullRatio) {
  FakeBoxLink box(4096, 8);
  CompareResult result;
  ASSERT_TRUE(ReadAndCompare(box, nullptr, 0, 4095, 0, 16, result));
  EXPECT_EQ(result.error_count, 0);
  EXPECT_FLOAT_EQ(result.pass_ratio, 100.0f);
}

// Addresses L-10..L-7 are exempt only when a flag is set; every other byte counts.
TEST(BlankCompare, FlagsExemptTheFourSystemBytes) {
  for (int length : {16, 44}) {
    FakeBoxLink box(256, 4);
    // Addresses 6 to 9 for length 16, and 34 to 37 for length 44.
    for (int a = length - 10; a <= length - 7; ++a)
      box.memory[static_cast<size_t>(a)] = 0x00;
    CompareResult result;
    ASSERT_TRUE(ReadAndCompare(box, nullptr, 0, 255, kSkipTestArea, length, result));
    EXPECT_EQ(result.error_count, 0) << length;
    // A fresh box, since the first one's address counter stands at the end of its memory and would
    // deliver no more bytes.
    FakeBoxLink strict(box.memory.size(), 4);
    strict.memory = box.memory;
    ASSERT_TRUE(ReadAndCompare(strict, nullptr, 0, 255, 0, length, result));
    EXPECT_EQ(result.error_count, 4) << length;
    EXPECT_FLOAT_EQ(result.pass_ratio, 252 * 100.0f / 256);
  }
}

// One chip byte at the marker address, the compare flags, and the errors expected. 0x5A is
// accepted when flag bit 1 is set and is one error otherwise; 0x12 under flags 3 counts as two
// errors although a single address differs.
struct MarkerCase {
  uint8_t chip_byte;
  unsigned flags;
  int errors;
};

class SlaveMarkerCompare : public testing::TestWithParam<MarkerCase> {};

// Chip address L-8 against an image holding 0xFF there.
TEST_P(SlaveMarkerCompare, CountsTheMarkerByteAsTheFlagsSay) {
  const MarkerCase& c = GetParam();
  std::vector<uint8_t> image = Pattern(200);
  image[36] = 0xFF;
  FakeBoxLink box(200, 4);
  // Assigned directly instead of written through the link, so the chip equals the image except at
  // address 36, which is 44 - 8.
  box.memory = image;
  box.memory[36] = c.chip_byte;
  MemoryImage source(image);
  CompareResult result;
  ASSERT_TRUE(ReadAndCompare(box, &source, 0, 199, c.flags, 44, result));
  EXPECT_EQ(result.error_count, c.errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlaveMarkerCompare,
                         testing::Values(MarkerCase{0x5A, 3, 0}, MarkerCase{0xFF, 3, 0},
                                         MarkerCase{0x12, 3, 2}, MarkerCase{0x5A, 1, 1},
                                         MarkerCase{0x5A, 0, 1}, MarkerCase{0x5A, 2, 0}));

// One chip byte against an image byte 0x3C at address 40 (L = 16), everything else equal: can a
// write still make it pass, and does it need one?
struct CompletionCase {
  const char* name;
  uint32_t address;
  uint8_t chip_byte;
  unsigned flags;
  bool slave;
  bool reachable;
  bool to_write;
};

TEST(Completion, AByteCanBecomeTheImageOnlyWithoutAZeroBitTheImageNeeds) {
  const CompletionCase cases[] = {
      {"equal", 40, 0x3C, 1, false, true, false},
      {"blank", 40, 0xFF, 1, false, true, true},
      {"some bits still 1", 40, 0x7E, 1, false, true, true},
      {"a needed bit is 0", 40, 0x38, 1, false, false, false},
      {"a needed bit is 0, others still to write", 40, 0x39, 1, false, false, true},
      {"no bit in common", 40, 0x00, 1, false, false, false},
      {"test area is not compared", 6, 0x00, 1, false, true, false},
      {"test area compared without the flag", 6, 0x00, 0, false, false, false},
      {"slave marker written at 8", 8, 0xFF, 3, true, true, true},
      {"slave marker already there", 8, 0x5A, 3, true, true, false},
      {"slave marker where the image has its byte", 8, 0x3C, 3, true, false, true},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = Pattern(64);
    image[c.address] = 0x3C;
    std::vector<uint8_t> chip = image;
    chip[c.address] = c.chip_byte;
    if (c.slave && c.address != 8)
      chip[8] = kSlaveMarker;
    MemoryImage source(image);
    ChipComparison comparison(&source, 0, c.flags, 16);
    comparison.JudgeCompletion(c.slave);
    ASSERT_TRUE(comparison.Take(chip.data(), 30));
    ASSERT_TRUE(comparison.Take(chip.data() + 30, 34));
    const Completion& completion = comparison.completion();
    EXPECT_EQ(completion.first_unreachable, c.reachable ? -1 : int64_t{c.address});
    EXPECT_EQ(completion.first_to_write, c.to_write ? int64_t{c.address} : -1);
    EXPECT_EQ(completion.last_to_write, completion.first_to_write);
    if (!c.reachable) {
      EXPECT_EQ(completion.chip_byte, c.chip_byte);
      EXPECT_EQ(completion.image_byte, 0x3C);
    }
  }
}

TEST(ImageCompare, SkipTestAreaExemptsOnlyLMinusTenAndNine) {
  std::vector<uint8_t> image = Pattern(100);
  FakeBoxLink box(100, 2);
  box.memory = image;
  // With length 16, addresses 6 and 7 are L-10 and L-9 and are exempt. Address 8 still counts,
  // unlike in the blank compare, which exempts four bytes.
  box.memory[6] ^= 1;
  box.memory[7] ^= 1;
  box.memory[8] ^= 1;
  MemoryImage source(image);
  CompareResult result;
  ASSERT_TRUE(ReadAndCompare(box, &source, 0, 99, kSkipTestArea, 16, result));
  EXPECT_EQ(result.error_count, 1);
  EXPECT_FLOAT_EQ(result.pass_ratio, 99.0f);
}

// Catches a compare that gives up on the partial reads at the enciphered region's edges.
TEST(ImageCompare, ImageServedInPiecesStillComparesEveryByte) {
  const std::vector<uint8_t> image = Pattern(5000);
  FakeBoxLink box(8192, 16);
  // Pieces of 44 here and 20 below are both smaller than a 48-byte chunk, so a full chunk takes
  // several reads; at 20 it is 20 + 20 + 8.
  MemoryImage writer_source(image, 44);
  ASSERT_TRUE(WriteFromImage(box, writer_source, 0, 4999, false));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), box.memory.begin()));
  // The write left the counter at 5000; without the reset the compare would read from there.
  box.address = 0;
  MemoryImage reader_source(image, 20);
  CompareResult result;
  ASSERT_TRUE(ReadAndCompare(box, &reader_source, 0, 4999, 0, 16, result));
  EXPECT_EQ(result.error_count, 0);
}

TEST(ImageCompare, ImageShorterThanTheRangeFailsTheRun) {
  FakeBoxLink box(256, 4);
  // All 0xFF like the erased chip, so no byte differs and only the missing 156 bytes can fail the
  // run.
  MemoryImage source(std::vector<uint8_t>(100, 0xFF));
  CompareResult result;
  EXPECT_FALSE(ReadAndCompare(box, &source, 0, 255, 0, 16, result));
  EXPECT_EQ(result.pass_ratio, 0.0f);
}

TEST(ImageCompare, ImageOutOfStepWithTheChipIsAFatalError) {
  FakeBoxLink box(256, 4);
  MemoryImage source(std::vector<uint8_t>(256, 0xFF));
  // The source now reports position 1 while the chip is at 0. Both sides hold only 0xFF, so the
  // contents match and just the position check can catch it.
  source.position = 1;
  CompareResult result;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ReadAndCompare(box, &source, 0, 100, 0, 16, result));
  // The text is matched exactly, spelling included.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Fatel Error !!\n"), std::string::npos);
}

TEST(ImageWrite, SlaveMarkerReplacesAddressEightOnly) {
  std::vector<uint8_t> image(64, 0x00);
  FakeBoxLink box(64, 4);
  MemoryImage source(image);
  ASSERT_TRUE(WriteFromImage(box, source, 0, 63, true));
  EXPECT_EQ(box.memory[8], kSlaveMarker);
  EXPECT_EQ(box.memory[7], 0x00);
  EXPECT_EQ(box.memory[9], 0x00);
  // The marker goes into the outgoing data only; the image source must stay unchanged.
  EXPECT_EQ(source.bytes[8], 0x00);
}

TEST(ImageWrite, PlainProgramLeavesAddressEightAsTheImageHasIt) {
  std::vector<uint8_t> image(64, 0x00);
  FakeBoxLink box(64, 4);
  MemoryImage source(image);
  ASSERT_TRUE(WriteFromImage(box, source, 0, 63, false));
  EXPECT_EQ(box.memory[8], 0x00);
}

// A 64 KB program and read-back at depth 16 keeps at most 16 requests in flight.
TEST(ImageWrite, WholeChipRoundTripsWithinThePipelineDepth) {
  const std::vector<uint8_t> image = Pattern(65536);
  FakeBoxLink box(65536, 16);
  MemoryImage source(image);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(WriteFromImage(box, source, 0, 65535, false));
  // Chip counter and image position both go back to 0, or the compare would start at the end of
  // each.
  box.address = 0;
  source.position = 0;
  CompareResult result;
  ASSERT_TRUE(ReadAndCompare(box, &source, 0, 65535, 1, 16, result));
  const std::string progress = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.error_count, 0);
  EXPECT_LE(box.max_in_flight, 16u);
  // 1365 chunks of 48 cover 65520 bytes, and one more carries the last 16.
  EXPECT_EQ(Lengths(box, box::kWriteData).size(), 1366u);
  EXPECT_NE(progress.find("Address Counter"), std::string::npos);
}

}  // namespace
}  // namespace writer
