// OTP images for the writer's tests: a plain ROM with a level I or II system-information
// block, written as a DAT file with its enciphered region enciphered under the kit's key.
#pragma once

#include "cipher/cipher.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace writer::testing_support {

inline constexpr int kTestImageBase = 64;

// Installs the kit's key file from the program folder once.
inline bool InstallKitCipherKey() {
  std::string error;
  return cipher::cipher_key_installed() ||
         cipher::load_cipher_key(std::string(KIT_BIN_DIR) + "/cipher.key", error);
}

// ROM content of `size` bytes: word 0 gives L, addresses L-10 to L-7 (test area and slave
// marker) are blank as in the kit's device programs, the rest a pattern that depends on `seed`.
inline std::vector<uint8_t> PatternRom(size_t size, int system_info_length, uint8_t seed) {
  std::vector<uint8_t> rom(size);
  for (size_t i = 0; i < size; ++i)
    rom[i] = static_cast<uint8_t>((i * 31 + seed + (i >> 9)) & 0xFF);
  const int words = system_info_length / 2;
  if (size >= 2) {
    rom[0] = static_cast<uint8_t>(words & 0xFF);
    rom[1] = static_cast<uint8_t>(words >> 8);
  }
  for (int a = system_info_length - 10; a <= system_info_length - 7; ++a) {
    if (a >= 2 && static_cast<size_t>(a) < size)
      rom[static_cast<size_t>(a)] = 0xFF;
  }
  return rom;
}

struct ImageLayout {
  int32_t cipher_start = 16;
  int32_t cipher_end = 16;
  std::string family = "_Nzz21";
};

inline std::vector<uint8_t> ImageFileBytes(const std::vector<uint8_t>& rom,
                                           const ImageLayout& layout) {
  std::vector<uint8_t> file(kTestImageBase, 0xFF);
  file[0] = '_', file[1] = 'N', file[2] = 'z', file[3] = 'z';
  file[4] = file[5] = 0;
  file[6] = kTestImageBase & 0xFF;
  file[7] = kTestImageBase >> 8;
  for (int i = 0; i < 4; ++i) {
    file[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(layout.cipher_start >> (8 * i));
    file[static_cast<size_t>(12 + i)] = static_cast<uint8_t>(layout.cipher_end >> (8 * i));
  }
  for (size_t i = 0; i < layout.family.size(); ++i)
    file[32 + i] = static_cast<uint8_t>(layout.family[i]);
  file.insert(file.end(), rom.begin(), rom.end());
  for (int32_t a = layout.cipher_start; a + 8 <= layout.cipher_end &&
                                        a + 8 <= static_cast<int32_t>(rom.size());
       a += 8) {
    uint8_t* block = file.data() + kTestImageBase + a;
    uint8_t out[8];
    cipher::encipher_block(block, out, a + 8);
    std::copy(out, out + 8, block);
  }
  return file;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace writer::testing_support
