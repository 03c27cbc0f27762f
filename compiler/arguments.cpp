/*
 * Copies the command line into a fixed table and reads single arguments as numbers.
 * ReadArgumentNumber strips the quotes and picks a base from the last character, then ReadDigits
 * converts the rest.
 */
#include "arguments.h"

namespace qv7 {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  // Above every base used, so the one test against the base rejects other characters too.
  return 99;
}

std::optional<int32_t> ReadDigits(std::string_view digits, unsigned base) {
  uint32_t value = 0;
  for (char c : digits) {
    auto digit = static_cast<unsigned>(DigitValue(c));
    if (digit >= base)
      return std::nullopt;
    value = value * base + digit;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

Arguments KeepArguments(int argc, const char* const* argv) {
  Arguments arguments;
  // Keeps the full number: 12 arguments give count 12 with ten stored values.
  arguments.count = argc < 0 ? 0 : argc;
  for (int i = 0; i < argc && i < Arguments::kMaxArguments; ++i)
    arguments.values[i] = argv[i] != nullptr ? argv[i] : "";
  return arguments;
}

std::optional<int32_t> ReadArgumentNumber(std::string_view text) {
  if (!text.empty() && text.front() == '"')
    text.remove_prefix(1);
  if (!text.empty() && text.back() == '"')
    text.remove_suffix(1);
  if (text.empty())
    return std::nullopt;
  char last = text.back();
  // "1Fh" leaves "1F", which is 31; "1Fb" fails, as F is no binary digit.
  std::string_view body = text.substr(0, text.size() - 1);
  switch (last) {
    case 'h':
    case 'H':
      return ReadDigits(body, 16);
    case 'b':
    case 'B':
      return ReadDigits(body, 2);
    case 'd':
    case 'D':
      return ReadDigits(body, 10);
    default:
      break;
  }
  if (last >= '0' && last <= '9')
    return ReadDigits(text, 10);
  return std::nullopt;
}

}  // namespace qv7
