// Hexadecimal numbers as the tools' command lines, scripts and key files write them: digits
// without prefix, read up to the first other character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace toolio {

// 0..15 for 0-9, a-f, A-F; -1 for any other character.
int HexDigit(char c);

// Digits from the start until the first other character; none gives 0. Wraps modulo 2^32.
// digits, when given, receives the number of digits taken.
std::uint32_t ParseHex(std::string_view text, std::size_t* digits = nullptr);

}  // namespace toolio
