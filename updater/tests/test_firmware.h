// Firmware images for tests: a plain pattern and its enciphered form, as the kit stores it.
#pragma once

#include <cstdint>
#include <vector>

namespace updater::testing {

// Installs the kit's cipher key from its source file (once) and prepares the keys.
void InstallKitCipherKey();

// 24 KB whose records all differ.
std::vector<std::uint8_t> PlainTestFirmware();

// Enciphers `plain` record by record at the positions the updater deciphers them at.
// Installs the kit's cipher key.
std::vector<std::uint8_t> EncipherFirmware(const std::vector<std::uint8_t>& plain);

}  // namespace updater::testing
