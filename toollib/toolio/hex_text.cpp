/*
 * Converts hexadecimal text to numbers; ParseHex lets HexDigit both find the end of the digits and
 * give their values.
 */
#include "toolio/hex_text.h"

namespace toolio {

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::uint32_t ParseHex(std::string_view text, std::size_t* digits) {
  std::uint32_t number = 0;
  std::size_t count = 0;
  while (count < text.size() && HexDigit(text[count]) >= 0) {
    // "1F" gives 1, then 1 * 16 + 15 = 31.
    number = number * 16 + static_cast<std::uint32_t>(HexDigit(text[count]));
    ++count;
  }
  if (digits != nullptr)
    *digits = count;
  return number;
}

}  // namespace toolio
