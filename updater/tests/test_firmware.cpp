#include "test_firmware.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "cipher/cipher.h"
#include "firmware.h"

namespace updater::testing {

std::vector<std::uint8_t> PlainTestFirmware() {
  std::vector<std::uint8_t> plain(kFirmwareSize);
  // i * 7 alone repeats every 256 bytes; the shifted terms set later stretches apart, so byte 0 is
  // 0 but byte 256 is 13.
  for (std::size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + (i >> 12));
  return plain;
}

const cipher::CipherContext& KitCipherContext() {
  static const cipher::CipherContext kContext = [] {
    cipher::CipherContext loaded;
    std::string error;
    if (!cipher::LoadCipherContext(KIT_CIPHER_KEY_SOURCE, loaded, error))
      throw std::runtime_error(error);
    return loaded;
  }();
  return kContext;
}

std::vector<std::uint8_t> EncipherFirmware(const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> enciphered(plain.size());
  for (std::size_t offset = 0; offset + 8 <= plain.size(); offset += 8) {
    // A record's first half sits at position 2*a + 8, its second half at 2*a + 16.
    const std::size_t record = offset - offset % kRecordSize;
    const std::size_t position = 2 * record + (offset == record ? 8 : 16);
    std::array<std::uint8_t, 8> block{};
    std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(offset), 8, block.begin());
    cipher::encipher_block(KitCipherContext(), block.data(), enciphered.data() + offset,
                           static_cast<std::int32_t>(position));
  }
  return enciphered;
}

}  // namespace updater::testing
