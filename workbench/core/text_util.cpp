/*
 * Parses and formats numbers and text for the workbench without keeping any state. Digit parsing
 * is left to kitfiles, and only the sign of a decimal number is handled here. The formatters
 * return new strings, while SafeSubstr returns a view into the caller's text, which must outlive
 * it.
 */
#include "core/text_util.h"

#include <cctype>
#include <cstdio>

#include "kitfiles/ini_file.h"

namespace workbench {

std::optional<int64_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  auto value = kitfiles::ParseDecimalDigits(text);
  if (!value)
    return std::nullopt;
  return negative ? -*value : *value;
}

std::optional<int64_t> ParseHex(std::string_view text) { return kitfiles::ParseHexDigits(text); }

std::string PadRight(std::string_view text, size_t width) {
  std::string result(text);
  if (result.size() < width)
    result.append(width - result.size(), ' ');
  return result;
}

std::string PadLeft(std::string_view text, size_t width) {
  std::string result;
  if (text.size() < width)
    result.append(width - text.size(), ' ');
  result.append(text);
  return result;
}

// The digit count is a minimum: 7 with four digits gives "0007", but 12345 stays five long. A
// caller that needs a fixed length must bound the value first.
std::string ZeroPadded(int64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", digits, static_cast<long long>(value));
  return buffer;
}

std::string HexUpper(uint64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size())
    return false;
  for (size_t i = 0; i < left.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the casts.
    if (std::tolower(static_cast<unsigned char>(left[i])) !=
        std::tolower(static_cast<unsigned char>(right[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view SafeSubstr(std::string_view text, size_t first, size_t count) {
  // substr throws when the start lies beyond the end; a count that is too large it shortens
  // itself.
  if (first >= text.size())
    return {};
  return text.substr(first, count);
}

}  // namespace workbench
