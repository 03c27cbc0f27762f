// Small text helpers shared by the workbench logic: decimal and hexadecimal
// number parsing, padding and fixed-width formatting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workbench {

// Whole decimal number with an optional sign; nothing else may surround it.
// Empty, partial, or out-of-range text gives nullopt.
std::optional<int64_t> ParseDecimal(std::string_view text);

// Whole hexadecimal number without prefix (digits 0-9, a-f, A-F only).
std::optional<int64_t> ParseHex(std::string_view text);

// text followed by blanks up to width characters; longer text stays whole.
std::string PadRight(std::string_view text, size_t width);
// blanks followed by text up to width characters; longer text stays whole.
std::string PadLeft(std::string_view text, size_t width);

// Value in decimal with at least `digits` digits, filled with zeros.
std::string ZeroPadded(int64_t value, int digits);

// Upper-case hexadecimal with at least `digits` digits.
std::string HexUpper(uint64_t value, int digits);

bool EqualsIgnoringCase(std::string_view left, std::string_view right);

// Substring that never reads past the end: characters [first, first+count).
std::string_view SafeSubstr(std::string_view text, size_t first,
                            size_t count = std::string_view::npos);

}  // namespace workbench
