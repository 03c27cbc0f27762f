// Firmware images for tests: a plain pattern and its enciphered form, as the kit stores it.
#pragma once

#include <cstdint>
#include <vector>

#include "cipher/cipher.h"

namespace updater::testing {

// The context of the kit's cipher key, loaded from its source file once.
const cipher::CipherContext& KitCipherContext();

// 24 KB whose records all differ.
std::vector<std::uint8_t> PlainTestFirmware();

// Enciphers `plain` record by record at the positions the updater deciphers them at, with the
// kit's cipher key.
std::vector<std::uint8_t> EncipherFirmware(const std::vector<std::uint8_t>& plain);

}  // namespace updater::testing
