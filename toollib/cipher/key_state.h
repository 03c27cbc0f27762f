// The process-wide key state of the cipher and the block deciphering step, shared by the block
// operations and the image reader (inside kit_cipher only).
#pragma once

#include <nettle/des.h>

#include <utility>

#include "cipher/cipher.h"

namespace cipher::detail {

inline constexpr int kKeyCount = 32;

struct KeyState {
  CipherKey key;
  bool installed = false;
  bool prepared = false;
  // nettle's schedule serves both directions; one context per key, built once.
  des_ctx schedules[kKeyCount]{};
};

// Constant-initialised, so the per-block path has no initialisation guard to pass.
extern KeyState key_state;

// decipher_block without the checks: the reader calls it for every block.
inline void DecipherPrepared(std::uint8_t input[8], std::uint8_t output[8], std::int32_t position) {
  std::swap(input[5], input[6]);
  input[0] ^= input[1];
  des_decrypt(&key_state.schedules[key_index(position)], DES_BLOCK_SIZE, output, input);
}

}  // namespace cipher::detail
