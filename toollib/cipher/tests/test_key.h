// A fixed cipher key for tests: every byte differs so that a wrong row or mask shows.
#pragma once

#include "cipher/cipher.h"

inline cipher::CipherKey MakeTestKey() {
  cipher::CipherKey key;
  for (std::size_t i = 0; i < key.table.size(); ++i)
    key.table[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t j = 0; j < key.mask.size(); ++j)
    key.mask[j] = static_cast<std::uint8_t>(0xA5 ^ (j * 17));
  return key;
}

// The context of the test key, built once.
inline const cipher::CipherContext& TestCipherContext() {
  static const cipher::CipherContext kContext = [] {
    cipher::CipherContext built;
    cipher::prepare_keys(built, MakeTestKey());
    return built;
  }();
  return kContext;
}
