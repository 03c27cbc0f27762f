#include "link_values.h"

#include <cctype>

namespace linker {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Finds mark at or after from and returns the text right after it; nothing when the mark is
// missing or is the last character.
std::optional<std::size_t> AfterMark(std::string_view value, char mark, std::size_t from) {
  std::size_t at = value.find(mark, from);
  if (at == std::string_view::npos || at + 1 >= value.size())
    return std::nullopt;
  return at + 1;
}

}  // namespace

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty()) {
    unsigned char last = static_cast<unsigned char>(line.back());
    if (last >= 0x20 && last < 0x80)
      break;
    line.remove_suffix(1);
  }
  return line;
}

std::optional<std::string> QuotedText(std::string_view value, bool allow_empty) {
  if (value.size() < 3 || value[0] != '=' || value[1] != '"' || value.back() != '"')
    return std::nullopt;
  std::string text(value.substr(2, value.size() - 3));
  if (text.empty() && !allow_empty)
    return std::nullopt;
  return text;
}

std::optional<std::uint32_t> ParseRomAddress(std::string_view text) {
  std::uint32_t address = 0;
  for (char c : text) {
    int digit = toolio::HexDigit(c);
    if (digit < 0)
      break;
    address = address * 16 + static_cast<std::uint32_t>(digit);
    if (address > kLargestRomAddress)
      return std::nullopt;
  }
  return address;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i]))
      return false;
  return true;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::optional<CopyRanges> ParseCopyRanges(std::string_view value) {
  CopyRanges ranges{};
  std::uint32_t* fields[4] = {&ranges.source_start, &ranges.source_end, &ranges.target_start,
                              &ranges.target_end};
  const char marks[4] = {'[', ':', '[', ':'};
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    std::optional<std::size_t> at = AfterMark(value, marks[i], from);
    if (!at)
      return std::nullopt;
    std::optional<std::uint32_t> address = ParseRomAddress(value.substr(*at));
    if (!address)
      return std::nullopt;
    *fields[i] = *address;
    from = *at;
  }
  return ranges;
}

bool CopyRangesAcceptable(const CopyRanges& r) {
  return r.source_start <= r.source_end && r.target_start <= r.target_end &&
         r.source_end - r.source_start == r.target_end - r.target_start &&
         r.source_end - r.source_start <= kMaxCopySpan;
}

}  // namespace linker
