#include <nettle/des.h>

#include <cassert>
#include <utility>

#include "block_step.h"
#include "cipher/cipher.h"

namespace cipher {
namespace {

constexpr int kSelectableKeys = 31;

}  // namespace

int key_index(std::int32_t position) {
  // Position -8 divides to -1, XOR 2 makes it -3, and the remainder -3 becomes key 28 once 31 is
  // added.
  int index = ((position / 8) ^ 2) % kSelectableKeys;
  return index < 0 ? index + kSelectableKeys : index;
}

void prepare_keys(CipherContext& context, const CipherKey& key) {
  for (int i = 0; i < kKeyCount; ++i) {
    std::uint8_t des_key[DES_KEY_SIZE];
    for (int j = 0; j < DES_KEY_SIZE; ++j)
      des_key[j] = key.table[8 * i + j] ^ key.mask[j];
    // The result only flags weak keys; the schedule is built either way.
    (void)des_set_key(&context.schedules[i], des_key);
  }
  context.prepared = true;
}

void encipher_block(const CipherContext& context, const std::uint8_t input[8],
                    std::uint8_t output[8], std::int32_t position) {
  assert(context.prepared);
  des_encrypt(&context.schedules[key_index(position)], DES_BLOCK_SIZE, output, input);
  std::swap(output[5], output[6]);
  output[0] ^= output[1];
}

void decipher_block(const CipherContext& context, std::uint8_t input[8], std::uint8_t output[8],
                    std::int32_t position) {
  assert(context.prepared);
  detail::DecipherPrepared(context, input, output, position);
}

}  // namespace cipher
