#include "image/image_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cipher/cipher.h"
#include "test_key.h"

namespace {

using image::FirstReadAfterLength;

// Builds an image file in memory: header with `base`, header text filler, ROM bytes, and an
// optional enciphered region; then hands it to the code under test as a temporary file.
class ImageFile : public testing::Test {
 protected:
  void TearDown() override {
    if (file_ != nullptr)
      std::fclose(file_);
  }

  void WriteFile(const std::vector<std::uint8_t>& rom, std::int16_t base = 64,
                 std::int32_t start = 0, std::int32_t end = 0) {
    header_.image_base = base;
    header_.cipher_start = start;
    header_.cipher_end = end;
    auto head = image::EncodeImageHeader(header_);
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    bytes.resize(static_cast<std::size_t>(base), 0xFF);
    std::vector<std::uint8_t> stored = rom;
    for (std::int32_t a = start; a + 8 <= end && a + 8 <= static_cast<std::int32_t>(rom.size());
         a += 8)
      cipher::encipher_block(TestCipherContext(), rom.data() + a, stored.data() + a, a + 8);
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    WriteRaw(bytes);
  }

  // Replaces the file of an earlier call, so one test can compare several images. A tmpfile is
  // removed when it is closed.
  void WriteRaw(const std::vector<std::uint8_t>& bytes) {
    if (file_ != nullptr)
      std::fclose(file_);
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
  }

  image::SysInfoSummary Examine(std::int32_t rom_size,
                                FirstReadAfterLength first = FirstReadAfterLength::kWhole) {
    image::ImageHeader read_back;
    EXPECT_TRUE(image::ReadImageHeader(file_, read_back));
    return image::ExamineImage(TestCipherContext(), file_, read_back, rom_size, first);
  }

  // Word0 is 8, so L = 2 * 8 = 16, which is level I. It is the only non-zero byte, which keeps the
  // sum easy to work out.
  static std::vector<std::uint8_t> LevelOneRom() {
    std::vector<std::uint8_t> rom(16, 0x00);
    rom[0] = 0x08;
    return rom;
  }

  // The size must be at least 44, or the block itself is cut short. The pattern starts with 44 * 3
  // + 1 = 133 at address 44 and wraps at 256.
  static std::vector<std::uint8_t> LevelTwoRom(std::size_t size) {
    std::vector<std::uint8_t> rom = image::BuildSysInfoBlock(44);
    rom.resize(size);
    for (std::size_t i = 44; i < size; ++i)
      rom[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return rom;
  }

  image::ImageHeader header_;
  std::FILE* file_ = nullptr;
};

// The file ends at ROM 16, so addresses 16 to 31 count as 0xFF: 5533 + 8 + 16 * 255 = 9621, and
// 65536 - 9621 = 55915 = 0xDA6B.
TEST_F(ImageFile, LevelOneChecksumIsDA6BAndStoredLittleEndian) {
  WriteFile(LevelOneRom(), 64);
  image::SysInfoSummary summary = Examine(32);
  EXPECT_EQ(summary.level, 1);
  EXPECT_EQ(summary.length, 16);
  EXPECT_EQ(summary.checksum, 0xDA6B);
  EXPECT_EQ(std::ftell(file_), 64);

  ASSERT_TRUE(image::StoreChecksum(file_, header_, summary.length, summary.checksum));
  std::uint8_t stored[2];
  // The checksum sits at ROM address L - 2 = 14, here file offset 78.
  std::fseek(file_, 64 + 14, SEEK_SET);
  ASSERT_EQ(std::fread(stored, 1, 2, file_), 2u);
  EXPECT_EQ(stored[0], 0x6B);
  EXPECT_EQ(stored[1], 0xDA);
  EXPECT_EQ(image::ReadStoredChecksum(file_, header_, 16), 0xDA6B);
  // The stored checksum lies outside the sum.
  EXPECT_EQ(Examine(32).checksum, 0xDA6B);
}

struct ByteChange {
  std::size_t rom_address;
  bool changes_checksum;
};

void PrintTo(const ByteChange& change, std::ostream* out) { *out << "ROM " << change.rom_address; }

class ChecksumCoverage : public ImageFile, public testing::WithParamInterface<ByteChange> {};

// XOR with 0x5A always alters the byte, and a change of at most 255 cannot vanish modulo 65536. An
// unchanged checksum therefore means that the byte is not summed.
TEST_P(ChecksumCoverage, OnlyBytesZeroToFiveAndFromLengthCount) {
  std::vector<std::uint8_t> rom = LevelTwoRom(200);
  WriteFile(rom);
  std::uint16_t before = Examine(256).checksum;
  rom[GetParam().rom_address] ^= 0x5A;
  WriteFile(rom);
  EXPECT_EQ(Examine(256).checksum != before, GetParam().changes_checksum);
}

// The addresses probe the edges of the two summed ranges, 0 to 5 and 44 upward. Addresses 0 and 1
// hold the length word, so altering them could move the second range.
INSTANTIATE_TEST_SUITE_P(Bytes, ChecksumCoverage,
                         testing::Values(ByteChange{2, true}, ByteChange{5, true},
                                         ByteChange{6, false}, ByteChange{20, false},
                                         ByteChange{41, false}, ByteChange{44, true},
                                         ByteChange{199, true}));

TEST_F(ImageFile, MissingTailCountsAsErasedUpToRomSize) {
  WriteFile(LevelOneRom());
  // 5533 + 8 + 16 * 0xFF for ROM 16..31, the same as a file holding those 0xFF bytes.
  std::vector<std::uint8_t> rom = LevelOneRom();
  rom.resize(32, 0xFF);
  std::uint16_t short_file = Examine(32).checksum;
  WriteFile(rom);
  EXPECT_EQ(Examine(32).checksum, short_file);
}

// The two sizes above 0xFFFFFE leave just the seed and word0 in the sum; 0xFFFFFE itself is still
// padded.
TEST_F(ImageFile, HugeRomSizeAddsNoErasedBytes) {
  WriteFile(LevelOneRom());
  EXPECT_EQ(Examine(0x1000000).checksum, static_cast<std::uint16_t>(65536 - (0x159D + 8)));
  EXPECT_EQ(Examine(0xFFFFFF).checksum, static_cast<std::uint16_t>(65536 - (0x159D + 8)));
  // The product is about 4.28 billion, too large for a 32-bit int, hence the ll suffix.
  EXPECT_EQ(Examine(0xFFFFFE).checksum,
            static_cast<std::uint16_t>(65536 - ((0x159D + 8 + (0xFFFFFEll - 16) * 0xFF) & 0xFFFF)));
}

// For these sizes the range from L to the ROM size is empty. The 22 is word0, half of 44; ROM
// bytes 2 to 5 are zero.
TEST_F(ImageFile, RomSizeNotAboveLengthSumsOnlyFirstSixBytes) {
  WriteFile(LevelTwoRom(100));
  for (std::int32_t rom_size : {0, 44, -5})
    EXPECT_EQ(Examine(rom_size).checksum, static_cast<std::uint16_t>(65536 - (0x159D + 22)));
}

struct FrequencyCase {
  std::uint8_t marker, value, complement;
  std::uint8_t defined;
  std::int32_t hz;
};

// The int conversions print numbers, where a uint8_t would be streamed as a character.
void PrintTo(const FrequencyCase& c, std::ostream* out) {
  *out << int(c.value) << "/" << int(c.complement);
}

class FrequencyAdjustment : public ImageFile, public testing::WithParamInterface<FrequencyCase> {};

TEST_P(FrequencyAdjustment, NeedsMarkerValueAndComplement) {
  std::vector<std::uint8_t> rom = LevelTwoRom(64);
  // L - 14 = 30 for L = 44. A value of 0x7B is 123, giving 12300000 Hz, and its complement is
  // 0x84.
  rom[30] = GetParam().marker;
  rom[31] = GetParam().value;
  rom[32] = GetParam().complement;
  WriteFile(rom);
  image::SysInfoSummary summary = Examine(64);
  EXPECT_EQ(summary.level, 2);
  EXPECT_EQ(summary.freq_defined, GetParam().defined);
  if (GetParam().defined) {
    EXPECT_EQ(summary.freq_hz, GetParam().hz);
  }
}

// The second case spoils the complement and the third the marker; the last takes the largest
// value, 255.
INSTANTIATE_TEST_SUITE_P(Bytes, FrequencyAdjustment,
                         testing::Values(FrequencyCase{0xF0, 0x7B, 0x84, 1, 12300000},
                                         FrequencyCase{0xF0, 0x7B, 0x85, 0, 0},
                                         FrequencyCase{0xF1, 0x7B, 0x84, 0, 0},
                                         FrequencyCase{0xF0, 0xFF, 0x00, 1, 25500000}));

TEST_F(ImageFile, FrequencyBytesIgnoredOutsideLevelTwo) {
  std::vector<std::uint8_t> rom(64, 0);
  rom[0] = 24;  // L = 48: unknown level
  // For L = 48 these are again L - 14 to L - 12, and the three bytes are well formed, so the
  // unknown level alone must keep them from counting.
  rom[34] = 0xF0;
  rom[35] = 0x7B;
  rom[36] = 0x84;
  WriteFile(rom);
  image::SysInfoSummary summary = Examine(64);
  EXPECT_EQ(summary.level, -1);
  EXPECT_EQ(summary.length, 48);
  EXPECT_EQ(summary.freq_defined, 0);
}

TEST_F(ImageFile, EncipheredRegionIsSummedAsPlainBytesByBothVariants) {
  std::vector<std::uint8_t> rom = LevelTwoRom(3000);
  WriteFile(rom);
  std::uint16_t plain = Examine(4096).checksum;
  // The region starts at 48, which is L = 44 rounded up to a block, and ends at 2448, so plain
  // bytes remain on both sides of it.
  WriteFile(rom, 64, 48, 48 + 8 * 300);
  EXPECT_EQ(Examine(4096, FirstReadAfterLength::kWhole).checksum, plain);
  EXPECT_EQ(Examine(4096, FirstReadAfterLength::kAlignToBlock).checksum, plain);
}

TEST_F(ImageFile, CheckerVariantFirstReadsUpToABlockBoundary) {
  // Region misplaced to start at 40 (inside the block that holds L = 44): reading from 44 as
  // one piece lands inside a block, the aligned first read stops at once.
  std::vector<std::uint8_t> rom = LevelTwoRom(200);
  WriteFile(rom, 64, 40, 200);
  std::uint16_t whole = Examine(200, FirstReadAfterLength::kWhole).checksum;
  // This variant first asks for 44 & 7 = 4 bytes, up to address 48.
  std::uint16_t aligned = Examine(200, FirstReadAfterLength::kAlignToBlock).checksum;
  EXPECT_NE(whole, aligned);
}

struct HeaderCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool valid;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

// The magic needs at least four characters; its terminator is not copied. EncodeImageHeader
// validates nothing, so invalid headers can be built here too.
std::vector<std::uint8_t> HeaderBytes(const char* magic, std::int16_t base, std::int32_t start,
                                      std::int32_t end) {
  image::ImageHeader header;
  std::memcpy(header.magic.data(), magic, 4);
  header.image_base = base;
  header.cipher_start = start;
  header.cipher_end = end;
  auto bytes = image::EncodeImageHeader(header);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> FirstBytes(std::vector<std::uint8_t> bytes, std::size_t count) {
  bytes.resize(count);
  return bytes;
}

class HeaderValidation : public ImageFile, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderValidation, AcceptsOnlyWellFormedHeaders) {
  WriteRaw(GetParam().bytes);
  image::ImageHeader header;
  EXPECT_EQ(image::ReadImageHeader(file_, header), GetParam().valid);
  // The position is compared for valid headers only, because ReadImageHeader seeks to image_base
  // after validation has passed.
  if (GetParam().valid) {
    EXPECT_EQ(std::ftell(file_), header.image_base);
  }
}

// The extreme bounds are 2^32 - 8 apart, a multiple of 8 that needs the 64-bit subtraction. The
// case names become part of the gtest names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderValidation,
    testing::Values(
        HeaderCase{"Valid", HeaderBytes("_Nzz", 64, 0x100, 0x200), true},
        HeaderCase{"Short31", FirstBytes(HeaderBytes("_Nzz", 64, 0, 0), 31), false},
        HeaderCase{"MagicCase", HeaderBytes("_NZZ", 64, 0, 0), false},
        HeaderCase{"RegionOfFourBeyondFile", HeaderBytes("_Nzz", 64, 0x100000, 0x100004), false},
        HeaderCase{"ReversedRegionStillValid", HeaderBytes("_Nzz", 64, 0x200, 0x100), true},
        HeaderCase{"ExtremeBoundsMultipleOfEight",
                   HeaderBytes("_Nzz", 64, INT32_MIN, INT32_MAX - 7), true},
        HeaderCase{"NegativeBase", HeaderBytes("_Nzz", -32, 0, 0), false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The values expose mistakes in byte order and sign: -8 is stored as 0xFFFFFFF8 and must come back
// negative.
TEST(ImageHeaderBytes, EncodeDecodeKeepEveryField) {
  image::ImageHeader header;
  header.reserved = 0xBEEF;
  header.image_base = 0x1234;
  header.cipher_start = -8;
  header.cipher_end = 0x7FFFFFF8;
  header.reserved_tail[15] = 0x99;
  auto bytes = image::EncodeImageHeader(header);
  EXPECT_EQ(bytes[6], 0x34);
  EXPECT_EQ(bytes[7], 0x12);
  image::ImageHeader back = image::DecodeImageHeader(bytes.data());
  EXPECT_EQ(back.reserved, 0xBEEF);
  EXPECT_EQ(back.image_base, 0x1234);
  EXPECT_EQ(back.cipher_start, -8);
  EXPECT_EQ(back.cipher_end, 0x7FFFFFF8);
  EXPECT_EQ(back.reserved_tail[15], 0x99);
}

}  // namespace
