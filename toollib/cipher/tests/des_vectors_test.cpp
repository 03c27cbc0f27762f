// Published DES known-answer vectors (FIPS 81 / NBS SP 500-20 tables) through nettle, in both
// directions: the kit's cipher rests on nettle being a conforming DES.
#include <gtest/gtest.h>
#include <nettle/des.h>

#include <cstdint>
#include <cstdio>
#include <string>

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

}  // namespace
