// OTP images for the writer's tests: a plain ROM with a level I or II system-information
// block, written as a DAT file with its enciphered region enciphered under the kit's key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "image_test_files.h"

namespace writer::testing_support {

inline constexpr int kTestImageBase = 64;

// The key file of the program folder, the one the tools decipher with, is the key test images
// are enciphered with.
inline bool UseKitCipherKey() {
  std::string error;
  return cipher::LoadCipherContext(std::string(KIT_BIN_DIR) + "/cipher.key",
                                   image_testing::EncipheringContext(), error);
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
  image_testing::ImageLayout file;
  file.image_base = kTestImageBase;
  file.header_text = layout.family;
  file.rom = rom;
  file.cipher_start = layout.cipher_start;
  file.cipher_end = layout.cipher_end;
  return image_testing::ImageBytes(file);
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  image_testing::WriteBytes(path, bytes);
}

}  // namespace writer::testing_support
