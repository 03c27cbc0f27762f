#include "firmware_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cipher/cipher.h"

namespace kitdata {
namespace {

TEST(FirmwareImage, PlainImageCarriesItsReleaseAtTheFixedPlace) {
  const std::vector<std::uint8_t> plain = BuildFirmwarePlain(0x01, 0x10);
  ASSERT_EQ(plain.size(), 0x6000u);
  EXPECT_EQ(plain[kFirmwareImageVersionOffset], 0x01);
  EXPECT_EQ(plain[kFirmwareImageVersionOffset + 1], 0x10);
  EXPECT_TRUE(
      std::equal(box::kFirmwareReleaseTag.begin(), box::kFirmwareReleaseTag.end(), plain.begin()));
  // Box addresses 0x7E00..0x7FFF are never erased by the updater: keep them erased.
  EXPECT_TRUE(std::all_of(plain.begin() + 0x5E00, plain.end(), [](auto b) { return b == 0xFF; }));
  // A fully erased record in the program would hide a skipped record in the read-back.
  for (size_t a = 0x20; a < 0x5E00; a += 16) {
    ASSERT_FALSE(
        std::all_of(plain.begin() + a, plain.begin() + a + 16, [](auto b) { return b == 0xFF; }))
        << "record " << a;
  }
  EXPECT_NE(BuildFirmwarePlain(0x01, 0x05), plain);
}

// The updater deciphers the record at offset a at positions 2a + 8 and 2a + 16; any other
// position rule would program garbage into the box.
TEST(FirmwareImage, EachRecordHalfIsEncipheredAtItsPosition) {
  const std::vector<std::uint8_t> plain = BuildFirmwarePlain(0x01, 0x10);
  const BlockEncipher tag_position = [](const std::uint8_t* in, std::uint8_t* out,
                                        std::int32_t position) {
    for (int i = 0; i < 4; ++i)
      out[i] = static_cast<std::uint8_t>(position >> (8 * i));
    std::copy(in, in + 4, out + 4);
  };
  const std::vector<std::uint8_t> stored = EncipherFirmware(plain, tag_position);
  ASSERT_EQ(stored.size(), plain.size());
  const auto position_at = [&](size_t at) {
    return stored[at] | stored[at + 1] << 8 | stored[at + 2] << 16 | stored[at + 3] << 24;
  };
  for (size_t a = 0; a < stored.size(); a += 16) {
    ASSERT_EQ(position_at(a), static_cast<int>(2 * a + 8)) << a;
    ASSERT_EQ(position_at(a + 8), static_cast<int>(2 * a + 16)) << a;
    ASSERT_TRUE(std::equal(plain.begin() + a, plain.begin() + a + 4, stored.begin() + a + 4));
  }
}

}  // namespace
}  // namespace kitdata

namespace kitdata {
namespace {

// What Update carries must decipher, record by record at its positions with the shipped key,
// to release 1.10's image; a key or position mix-up would program garbage into the box.
TEST(FirmwareImage, CarriedImageDeciphersToTheRelease) {
  std::string error;
  cipher::CipherContext context;
  ASSERT_TRUE(cipher::LoadCipherContext(KIT_BIN_DIR "/cipher.key", context, error)) << error;
  const std::vector<std::uint8_t> plain = BuildFirmwarePlain(0x01, 0x10);
  for (size_t a = 0; a < kFirmwareImageSize; a += kFirmwareRecordSize) {
    std::uint8_t scratch[8];
    std::uint8_t record[16];
    std::copy_n(kFirmwareImage + a, 8, scratch);
    cipher::decipher_block(context, scratch, record, static_cast<std::int32_t>(2 * a + 8));
    std::copy_n(kFirmwareImage + a + 8, 8, scratch);
    cipher::decipher_block(context, scratch, record + 8, static_cast<std::int32_t>(2 * a + 16));
    ASSERT_TRUE(std::equal(record, record + 16, plain.begin() + a)) << "record " << a;
  }
  EXPECT_NE(std::vector<std::uint8_t>(kFirmwareImage, kFirmwareImage + kFirmwareImageSize), plain);
}

}  // namespace
}  // namespace kitdata
