#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cipher/cipher.h"
#include "test_key.h"

namespace {

// An image file: `base` header bytes, then ROM bytes 0.. with [start, end) enciphered.
class ImageReader : public testing::Test {
 protected:
  void TearDown() override {
    if (file_ != nullptr)
      std::fclose(file_);
  }

  void MakeImage(std::int32_t base, std::int32_t start, std::int32_t end, std::size_t rom_size) {
    rom_.resize(rom_size);
    for (std::size_t i = 0; i < rom_size; ++i)
      rom_[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(base), 0xEE);
    std::vector<std::uint8_t> rom = rom_;
    for (std::int32_t a = start; a + 8 <= end && a + 8 <= static_cast<std::int32_t>(rom_size);
         a += 8)
      cipher::encipher_block(TestCipherContext(), rom_.data() + a, rom.data() + a, a + 8);
    stored.insert(stored.end(), rom.begin(), rom.end());
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    std::fwrite(stored.data(), 1, stored.size(), file_);
    std::fflush(file_);
    base_ = base;
    start_ = start;
    end_ = end;
  }

  std::size_t ReadAt(std::int64_t rom_address, std::uint8_t* out, std::size_t count,
                     std::int32_t* started_at = nullptr) {
    std::fseek(file_, static_cast<long>(base_ + rom_address), SEEK_SET);
    return cipher::read_image_bytes(TestCipherContext(), out, count, file_, base_, start_, end_,
                                    started_at);
  }
  long RomPosition() const { return std::ftell(file_) - base_; }

  // Scans the ROM as the checksum does: each read continues where the last stopped.
  std::vector<std::uint8_t> ScanAll(std::size_t piece) {
    std::vector<std::uint8_t> seen;
    std::fseek(file_, base_, SEEK_SET);
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
      std::size_t got = cipher::read_image_bytes(TestCipherContext(), buffer.data(), piece, file_,
                                                 base_, start_, end_);
      if (got == 0)
        break;
      seen.insert(seen.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
    }
    return seen;
  }

  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t> rom_;
  std::int32_t base_ = 0, start_ = 0, end_ = 0;
};

TEST_F(ImageReader, ScanInAnyPieceSizeYieldsThePlainRom) {
  MakeImage(40, 64, 64 + 8 * 300, 4000);
  for (std::size_t piece : {1024u, 1000u, 13u, 8u, 1u}) {
    // Pieces below 8 never get through the region; every other size must see it all.
    if (piece < 8)
      continue;
    EXPECT_EQ(ScanAll(piece), rom_) << "piece " << piece;
  }
}

TEST_F(ImageReader, RegionLengthNotMultipleOfEightReadsNothing) {
  // The region is 12 bytes long. Even the plain bytes before address 16 are withheld, and the file
  // position does not move.
  MakeImage(32, 16, 28, 64);
  std::uint8_t out[16];
  EXPECT_EQ(ReadAt(0, out, 16), 0u);
  EXPECT_EQ(RomPosition(), 0);
}

TEST_F(ImageReader, EmptyRegionReadsEverythingPlain) {
  MakeImage(32, 48, 48, 3000);
  EXPECT_EQ(ScanAll(1024), rom_);
}

TEST_F(ImageReader, ReadStartingFourBeforeRegionStopsShortOfRequest) {
  MakeImage(36, 256, 256 + 8 * 200, 2048);
  std::uint8_t out[1024];
  EXPECT_EQ(ReadAt(252, out, 1024), 1020u);
  EXPECT_EQ(RomPosition(), 252 + 1020);
  EXPECT_TRUE(std::equal(out, out + 1020, rom_.begin() + 252));
  // The next read continues with the following block.
  std::uint8_t next[8];
  EXPECT_EQ(cipher::read_image_bytes(TestCipherContext(), next, 8, file_, base_, start_, end_), 8u);
  EXPECT_TRUE(std::equal(next, next + 8, rom_.begin() + 252 + 1020));
}

TEST_F(ImageReader, FiveBytesAtRegionStartDeliverNothing) {
  MakeImage(32, 64, 128, 256);
  std::uint8_t out[5];
  EXPECT_EQ(ReadAt(64, out, 5), 0u);
  EXPECT_EQ(RomPosition(), 64);
}

TEST_F(ImageReader, ReportsStartAddressRelativeToBase) {
  MakeImage(48, 64, 128, 256);
  std::uint8_t out[8];
  // -1 is not a valid address, so it shows whether the reader stored one. The file offset is 148,
  // and less the base of 48 that gives 100.
  std::int32_t started_at = -1;
  ReadAt(100, out, 4, &started_at);
  EXPECT_EQ(started_at, 100);
}

TEST_F(ImageReader, BlockCutByEndOfFileDeliversOnlyWhatWasRead) {
  MakeImage(32, 0, 64, 64);
  // Cut the file 3 bytes into the block at ROM address 56.
  ASSERT_EQ(ftruncate(fileno(file_), 32 + 59), 0);
  std::uint8_t out[64];
  EXPECT_EQ(ReadAt(0, out, 64), 59u);
  // Only the seven whole blocks are compared: the 3 bytes after them belong to a cut block, which
  // cannot be deciphered.
  EXPECT_TRUE(std::equal(out, out + 56, rom_.begin()));
  EXPECT_EQ(RomPosition(), 59);
}

TEST_F(ImageReader, PlainPartsStopAtEndOfFile) {
  // The region lies beyond the 100 ROM bytes, so nothing is enciphered and end of file alone
  // limits the reads.
  MakeImage(32, 512, 520, 100);
  std::uint8_t out[200];
  EXPECT_EQ(ReadAt(90, out, 200), 10u);
  EXPECT_EQ(ReadAt(100, out, 200), 0u);
}

TEST_F(ImageReader, HostileBoundsDoNotOverflow) {
  MakeImage(32, 0, 0, 64);
  start_ = INT32_MIN;
  end_ = INT32_MAX - 7;  // difference 2^32 - 8: a multiple of 8
  std::uint8_t out[64];
  EXPECT_EQ(ReadAt(0, out, 64), 64u);
  base_ = INT32_MIN;
  start_ = 0;
  end_ = 0;
  std::fseek(file_, 0, SEEK_SET);
  EXPECT_EQ(cipher::read_image_bytes(TestCipherContext(), out, 64, file_, base_, start_, end_),
            64u);
}

}  // namespace
