#include "core/text_util.h"

#include <cctype>
#include <cstdio>

namespace workbench {
namespace {

int HexDigitValue(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

// Digits in `base`, no sign; stops accepting at 2^62 to keep arithmetic safe.
std::optional<int64_t> ParseUnsigned(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  constexpr int64_t kLimit = int64_t{1} << 62;
  int64_t value = 0;
  for (char character : text) {
    int digit = HexDigitValue(character);
    if (digit < 0 || digit >= base) return std::nullopt;
    // Checked before the step: a value near the limit times the base would overflow.
    if (value > (kLimit - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

std::optional<int64_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  auto value = ParseUnsigned(text, 10);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

std::optional<int64_t> ParseHex(std::string_view text) {
  return ParseUnsigned(text, 16);
}

std::string PadRight(std::string_view text, size_t width) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

std::string PadLeft(std::string_view text, size_t width) {
  std::string result;
  if (text.size() < width) result.append(width - text.size(), ' ');
  result.append(text);
  return result;
}

std::string ZeroPadded(int64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", digits,
                static_cast<long long>(value));
  return buffer;
}

std::string HexUpper(uint64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits,
                static_cast<unsigned long long>(value));
  return buffer;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(left[i])) !=
        std::tolower(static_cast<unsigned char>(right[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view SafeSubstr(std::string_view text, size_t first, size_t count) {
  if (first >= text.size()) return {};
  return text.substr(first, count);
}

}  // namespace workbench
