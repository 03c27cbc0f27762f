// Test helpers: build image files (header, header text, ROM with an enciphered region) in a
// private temporary folder. Enciphers with the context UseContext or UseKeyFile set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "image/image_format.h"

namespace image_testing {

using Bytes = std::vector<std::uint8_t>;

// The cipher context the helpers encipher with.
inline cipher::CipherContext& EncipheringContext() {
  static cipher::CipherContext context;
  return context;
}
inline void UseContext(const cipher::CipherContext& context) { EncipheringContext() = context; }

struct ImageLayout {
  std::int16_t image_base = 64;
  std::string header_text = "_Nzz42";
  Bytes rom;  // plain ROM bytes from address 0
  std::int32_t cipher_start = 0;
  std::int32_t cipher_end = 0;
};

inline Bytes ImageBytes(const ImageLayout& layout) {
  image::ImageHeader header;
  header.image_base = layout.image_base;
  header.cipher_start = layout.cipher_start;
  header.cipher_end = layout.cipher_end;
  auto head = image::EncodeImageHeader(header);
  std::size_t text_end = head.size() + layout.header_text.size();
  std::size_t base = layout.image_base > 0 ? static_cast<std::size_t>(layout.image_base) : 0;
  Bytes bytes(std::max(text_end, base), 0xFF);
  std::copy(head.begin(), head.end(), bytes.begin());
  std::copy(layout.header_text.begin(), layout.header_text.end(),
            bytes.begin() + static_cast<long>(head.size()));
  Bytes stored = layout.rom;
  for (std::int32_t a = layout.cipher_start;
       a >= 0 && a + 8 <= layout.cipher_end && a + 8 <= static_cast<std::int32_t>(stored.size());
       a += 8)
    cipher::encipher_block(EncipheringContext(), layout.rom.data() + a, stored.data() + a, a + 8);
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  return bytes;
}

// A level II ROM of the given size: system-information block, then a byte pattern.
inline Bytes LevelTwoRom(std::size_t size, int frequency_tenths_mhz = -1) {
  Bytes rom = image::BuildSysInfoBlock(image::kLevelTwoLength, frequency_tenths_mhz);
  rom.resize(size);
  for (std::size_t i = image::kLevelTwoLength; i < size; ++i)
    rom[i] = static_cast<std::uint8_t>(i * 5 + i / 251);
  return rom;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
  Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Points the tools at key_file (as VOX_CIPHER_KEY) and enciphers the test's own images with
// that key. False when the file cannot be loaded.
inline bool UseKeyFile(const char* key_file) {
  setenv(cipher::kKeyFileVariable, key_file, 1);
  std::string error;
  return cipher::LoadCipherContext(std::string(), EncipheringContext(), error);
}

// Everything written to a temporary stream so far (a tool's console in tests).
inline std::string ReadStream(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += static_cast<char>(c);
  return text;
}

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kit_image_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::size_t EntryCount() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_))
      ++count;
    return count;
  }

 private:
  std::string path_;
};

}  // namespace image_testing
