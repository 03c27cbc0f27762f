/*
 * Reads files whole as bytes, formats numbers as hexadecimal and checks text for control
 * characters.
 */
#include "pipeline/text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace workbench {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string UpperHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

bool HasControlCharacter(const std::string& text) {
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count as
  // control characters.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace workbench
