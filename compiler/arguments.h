// The command-line argument table of one run and the reading of an argument as a number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv7 {

struct Arguments {
  static constexpr int kMaxArguments = 10;
  std::array<std::string, kMaxArguments> values;  // argument 0..9; missing ones are empty
  int count = 0;                                  // arguments actually given, argument 0 included
};

// Keeps the first ten arguments; the rest are ignored.
Arguments KeepArguments(int argc, const char* const* argv);

// Reads an argument text as a number: one leading and one trailing double quote are dropped,
// then the last character picks the base ("h" 16, "b" 2, "d" or a digit 10) and every other
// character must be a digit of it. A suffix alone reads as 0; an empty text is not a number.
// Digits beyond 32 bits wrap.
std::optional<int32_t> ReadArgumentNumber(std::string_view text);

}  // namespace qv7
