/*
 * Turns an installed key into DES schedules and applies them to single 8-byte blocks. The stages
 * share one process-wide state: installing stores the key and marks the schedules stale, preparing
 * expands it, and the block operations pick a schedule by position. A new key therefore takes
 * effect only once the schedules are rebuilt.
 */
#include <nettle/des.h>

#include <cassert>
#include <utility>

#include "cipher/cipher.h"
#include "key_state.h"

namespace cipher {

namespace detail {
constinit KeyState key_state;
}  // namespace detail

namespace {

constexpr int kSelectableKeys = 31;

detail::KeyState& State() { return detail::key_state; }

}  // namespace

void InstallCipherKey(const CipherKey& key) {
  detail::KeyState& s = State();
  s.key = key;
  s.installed = true;
  s.prepared = false;
}

bool CipherKeyInstalled() { return State().installed; }

int key_index(std::int32_t position) {
  // Position -8 divides to -1, XOR 2 makes it -3, and the remainder -3 becomes key 28 once 31 is
  // added.
  int index = ((position / 8) ^ 2) % kSelectableKeys;
  return index < 0 ? index + kSelectableKeys : index;
}

void prepare_keys() {
  detail::KeyState& s = State();
  if (!s.installed)
    return;
  for (int i = 0; i < detail::kKeyCount; ++i) {
    std::uint8_t des_key[DES_KEY_SIZE];
    for (int j = 0; j < DES_KEY_SIZE; ++j)
      des_key[j] = s.key.table[8 * i + j] ^ s.key.mask[j];
    // The result only flags weak keys; the schedule is built either way.
    (void)des_set_key(&s.schedules[i], des_key);
  }
  s.prepared = true;
}

bool KeysPrepared() { return State().prepared; }

void encipher_block(const std::uint8_t input[8], std::uint8_t output[8], std::int32_t position) {
  assert(KeysPrepared());
  des_encrypt(&State().schedules[key_index(position)], DES_BLOCK_SIZE, output, input);
  std::swap(output[5], output[6]);
  // Byte 1 stays as it is, so the same XOR restores byte 0 when deciphering.
  output[0] ^= output[1];
}

void decipher_block(std::uint8_t input[8], std::uint8_t output[8], std::int32_t position) {
  assert(KeysPrepared());
  detail::DecipherPrepared(input, output, position);
}

}  // namespace cipher
