// The deciphering step of one block without the checks, for the image reader's inner loop
// (inside kit_cipher only).
#pragma once

#include <nettle/des.h>

#include <utility>

#include "cipher/cipher.h"

namespace cipher::detail {

inline void DecipherPrepared(const CipherContext& context, std::uint8_t input[8],
                             std::uint8_t output[8], std::int32_t position) {
  std::swap(input[5], input[6]);
  input[0] ^= input[1];
  des_decrypt(&context.schedules[key_index(position)], DES_BLOCK_SIZE, output, input);
}

}  // namespace cipher::detail
