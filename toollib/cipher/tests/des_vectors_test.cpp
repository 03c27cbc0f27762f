// Published DES known-answer vectors (FIPS 81 / NBS SP 500-20 tables), in both directions:
// through nettle, on which the kit's cipher rests, and through the kit's block operations.
#include <gtest/gtest.h>
#include <nettle/des.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cipher/cipher.h"
#include "test_key.h"
namespace {

struct DesVector {
  const char* key;
  const char* plain;
  const char* enciphered;
};

void PrintTo(const DesVector& vector, std::ostream* out) {
  *out << vector.key << "/" << vector.plain;
}

std::string Hex(const std::uint8_t* bytes) {
  char text[17];
  for (int i = 0; i < 8; ++i)
    std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
  return text;
}

void ParseHex(const char* text, std::uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) {
    unsigned value = 0;
    std::sscanf(text + 2 * i, "%2x", &value);
    bytes[i] = static_cast<std::uint8_t>(value);
  }
}

class DesKnownAnswer : public testing::TestWithParam<DesVector> {};

TEST_P(DesKnownAnswer, NettleMatchesPublishedVectorBothWays) {
  std::uint8_t key[8], plain[8], enciphered[8], out[8];
  ParseHex(GetParam().key, key);
  ParseHex(GetParam().plain, plain);
  ParseHex(GetParam().enciphered, enciphered);
  des_ctx ctx;
  des_set_key(&ctx, key);
  des_encrypt(&ctx, 8, out, plain);
  EXPECT_EQ(Hex(out), Hex(enciphered))
      << "encrypt key " << GetParam().key << " plain " << GetParam().plain;
  des_decrypt(&ctx, 8, out, enciphered);
  EXPECT_EQ(Hex(out), Hex(plain)) << "decrypt key " << GetParam().key << " block "
                                  << GetParam().enciphered;
}

INSTANTIATE_TEST_SUITE_P(
    Fips, DesKnownAnswer,
    testing::Values(DesVector{"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
                    DesVector{"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
                    DesVector{"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
                    DesVector{"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
                    DesVector{"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
                    DesVector{"10316E028C8F3B4A", "0000000000000000", "82DCBAFBDEAB6602"},
                    DesVector{"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"}));

struct KitBlockVector {
  const char* key;         // the DES key of the block's key row (table row XOR mask)
  const char* plain;       // the published plaintext
  const char* enciphered;  // the published ciphertext with bytes 5 and 6 swapped, then byte 0
                           // XOR byte 1: what encipher_block writes
  std::int32_t position;   // ROM address + 8
};

void PrintTo(const KitBlockVector& vector, std::ostream* out) {
  *out << vector.key << "/" << vector.plain << "@" << vector.position;
}

class KitBlockKnownAnswer : public testing::TestWithParam<KitBlockVector> {};

// Catches a block operation that is not DES with the key its position chooses (a wrong key
// row, mask, byte order or direction) or that shuffles its output other than by the swap and
// XOR, without trusting the DES implementation under test for the expected bytes.
TEST_P(KitBlockKnownAnswer, EncipherAndDecipherMatchThePublishedVector) {
  const KitBlockVector& vector = GetParam();
  std::uint8_t key[8], plain[8], enciphered[8], out[8], scratch[8];
  ParseHex(vector.key, key);
  ParseHex(vector.plain, plain);
  ParseHex(vector.enciphered, enciphered);
  cipher::CipherKey cipher_key = MakeTestKey();
  const int row = cipher::key_index(vector.position);
  for (int j = 0; j < 8; ++j)
    cipher_key.table[8 * row + j] = static_cast<std::uint8_t>(key[j] ^ cipher_key.mask[j]);
  cipher::CipherContext context;
  cipher::prepare_keys(context, cipher_key);

  cipher::encipher_block(context, plain, out, vector.position);
  EXPECT_EQ(Hex(out), Hex(enciphered)) << "encipher key " << vector.key << " plain " << vector.plain
                                       << " position " << vector.position;
  std::copy(enciphered, enciphered + 8, scratch);
  cipher::decipher_block(context, scratch, out, vector.position);
  EXPECT_EQ(Hex(out), Hex(plain)) << "decipher key " << vector.key << " block " << vector.enciphered
                                  << " position " << vector.position;
}

INSTANTIATE_TEST_SUITE_P(
    Fips, KitBlockKnownAnswer,
    testing::Values(KitBlockVector{"133457799BBCDFF1", "0123456789ABCDEF", "6DE813540FB40A05", 8},
                    KitBlockVector{"0123456789ABCDEF", "4E6F772069732074", "9BA40E8A98484D15", 16},
                    KitBlockVector{"0101010101010101", "8000000000000000", "6DF8A5E5DDD93100", 24},
                    KitBlockVector{"8001010101010101", "0000000000000000", "3DA8D72813A9DA4D", 232},
                    KitBlockVector{"7CA110454A1A6E57", "01A1D6D039776742", "660F5B0D9A93269B", 240},
                    KitBlockVector{"10316E028C8F3B4A", "0000000000000000", "5EDCBAFBDE66AB02",
                                   256}));

}  // namespace
