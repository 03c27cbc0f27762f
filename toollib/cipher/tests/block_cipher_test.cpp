#include <gtest/gtest.h>
#include <nettle/des.h>

#include <array>
#include <cstring>
#include <utility>

#include "cipher/cipher.h"
#include "test_key.h"

namespace {

using Block = std::array<std::uint8_t, 8>;

class BlockCipher : public testing::Test {
 protected:
  static Block Encipher(const Block& plain, std::int32_t position) {
    Block out{};
    cipher::encipher_block(TestCipherContext(), plain.data(), out.data(), position);
    return out;
  }
  static Block Decipher(Block enciphered, std::int32_t position) {
    Block out{};
    cipher::decipher_block(TestCipherContext(), enciphered.data(), out.data(), position);
    return out;
  }
};

struct KeyChoice {
  std::int32_t rom_address;
  int key;
};

void PrintTo(const KeyChoice& choice, std::ostream* out) {
  *out << "address " << choice.rom_address;
}

class KeyChoiceByAddress : public testing::TestWithParam<KeyChoice> {};

// The reader passes ROM address + 8 as the position.
TEST_P(KeyChoiceByAddress, PicksTheKeyOfItsBlock) {
  EXPECT_EQ(cipher::key_index(GetParam().rom_address + 8), GetParam().key);
}

// Address 224 is position 232: 29 XOR 2 is 31, which wraps to key 0. Address 248 is position 256:
// 32 XOR 2 is 34, which wraps to key 3.
INSTANTIATE_TEST_SUITE_P(BlockPositions, KeyChoiceByAddress,
                         testing::Values(KeyChoice{0, 3}, KeyChoice{8, 0}, KeyChoice{16, 1},
                                         KeyChoice{24, 6}, KeyChoice{224, 0}, KeyChoice{232, 28},
                                         KeyChoice{240, 29}, KeyChoice{248, 3}));

TEST(KeyIndex, NeverLeavesTheSelectableKeysForAnyPosition) {
  // -1, 0 and 7 all divide to 0, while -9 and -8 divide to -1 and give a negative remainder that
  // must be moved up.
  for (std::int32_t position : {INT32_MIN, -1024, -9, -8, -1, 0, 7, 240, 123456, INT32_MAX}) {
    int index = cipher::key_index(position);
    EXPECT_GE(index, 0) << position;
    EXPECT_LE(index, 30) << position;
  }
}

TEST_F(BlockCipher, DecipherUndoesEncipherAtEveryPosition) {
  Block plain{0x00, 0xFF, 0x5A, 0xA5, 0x12, 0x34, 0x56, 0x78};
  // These 520 positions reach all 31 selectable keys, and the changing last byte varies the plain
  // data as well.
  for (std::int32_t position = -64; position < 4096; position += 8) {
    plain[7] = static_cast<std::uint8_t>(position);
    ASSERT_EQ(Decipher(Encipher(plain, position), position), plain) << "position " << position;
  }
  for (std::int32_t position : {INT32_MIN, INT32_MAX, 0x7FFFFFF8})
    EXPECT_EQ(Decipher(Encipher(plain, position), position), plain) << "position " << position;
}

TEST_F(BlockCipher, SameKeyGivesSameBlockDifferentKeyDoesNot) {
  Block plain{9, 8, 7, 6, 5, 4, 3, 2};
  // ROM addresses 0 and 248 both use key 3; 0 and 8 use keys 3 and 0.
  EXPECT_EQ(Encipher(plain, 0 + 8), Encipher(plain, 248 + 8));
  EXPECT_NE(Encipher(plain, 0 + 8), Encipher(plain, 8 + 8));
}

TEST_F(BlockCipher, DecipherChangesItsInputBlockOnly) {
  Block plain{1, 1, 2, 3, 5, 8, 13, 21};
  Block enciphered = Encipher(plain, 64);
  Block scratch = enciphered;
  Block out{};
  cipher::decipher_block(TestCipherContext(), scratch.data(), out.data(), 64);
  EXPECT_EQ(out, plain);
  EXPECT_NE(scratch, enciphered);
  // The reader deciphers in place.
  scratch = enciphered;
  cipher::decipher_block(TestCipherContext(), scratch.data(), scratch.data(), 64);
  EXPECT_EQ(scratch, plain);
}

TEST_F(BlockCipher, PrepareKeysAgainRebuildsTheSameSchedules) {
  Block plain{4, 4, 4, 4, 4, 4, 4, 4};
  Block before = Encipher(plain, 100);
  cipher::CipherContext again = TestCipherContext();
  cipher::prepare_keys(again, MakeTestKey());
  Block out{};
  cipher::encipher_block(again, plain.data(), out.data(), 100);
  EXPECT_EQ(out, before);
}

// Two contexts of two keys side by side: neither call changes what the other deciphers.
TEST_F(BlockCipher, ContextsOfTwoKeysWorkSideBySide) {
  cipher::CipherKey other_key = MakeTestKey();
  other_key.mask[0] ^= 0x10;
  cipher::CipherContext other;
  cipher::prepare_keys(other, other_key);
  const Block plain{1, 2, 3, 4, 5, 6, 7, 8};
  Block enciphered_other{};
  cipher::encipher_block(other, plain.data(), enciphered_other.data(), 16);
  EXPECT_NE(Encipher(plain, 16), enciphered_other);
  Block scratch = enciphered_other;
  Block out{};
  cipher::decipher_block(other, scratch.data(), out.data(), 16);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(Decipher(Encipher(plain, 16), 16), plain);
}

}  // namespace
