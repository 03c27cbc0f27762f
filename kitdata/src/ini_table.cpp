/*
 * Parses INI text into sections and entries held in file order, and looks them up without regard
 * to case. Load reads a file and hands its text to Parse; Text and Integer go through Find, which
 * goes through FindSection. Malformed lines are skipped rather than reported, so Parse has no
 * failure result. Numbers are kept as text and converted at lookup.
 */
#include "ini_table.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace kitdata {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower needs a value in the unsigned char range; passing a negative char would be
           // undefined.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Accepts LF, CR and CR LF ends. The views point into text, which must outlive them. Text after
// the last line end counts as a line, but a final line end adds no empty one.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::optional<long long> ParseDigits(std::string_view digits, int base) {
  // 15 digits are the limit that rules out overflow: 16^15 is 2^60, below the 2^63 bound of long
  // long.
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  long long value = 0;
  for (char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

IniTable IniTable::Parse(std::string_view text) {
  IniTable table;
  Section* current = nullptr;
  for (std::string_view raw : SplitLines(text)) {
    const std::string_view line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      // A header without ']' is skipped and the current section stays open.
      if (close == std::string_view::npos) continue;
      const std::string_view name = Trim(line.substr(1, close - 1));
      current = nullptr;
      // A repeated header reopens the earlier section, so its entries are added to that one.
      for (Section& section : table.sections_) {
        if (SameName(section.name, name)) current = &section;
      }
      if (current == nullptr) {
        table.sections_.push_back(Section{std::string(name), {}});
        // push_back may move the sections, so the pointer is taken afresh.
        current = &table.sections_.back();
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // Strips one pair of quotes after trimming, so blanks inside them are kept. The size test
    // keeps a lone quote from matching as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    current->entries.push_back(
        Entry{std::string(Trim(line.substr(0, equals))), std::string(value)});
  }
  return table;
}

std::optional<IniTable> IniTable::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return Parse(text.str());
}

const IniTable::Section* IniTable::FindSection(std::string_view section) const {
  for (const Section& candidate : sections_) {
    if (SameName(candidate.name, section)) return &candidate;
  }
  return nullptr;
}

std::optional<std::string> IniTable::Find(std::string_view section,
                                          std::string_view entry) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return std::nullopt;
  // The first of duplicate entries wins.
  for (const Entry& candidate : found->entries) {
    if (SameName(candidate.name, entry)) return candidate.value;
  }
  return std::nullopt;
}

std::string IniTable::Text(std::string_view section, std::string_view entry,
                           std::string_view fallback) const {
  // An entry that is present but empty gives empty text, not the fallback.
  return Find(section, entry).value_or(std::string(fallback));
}

long long IniTable::Integer(std::string_view section, std::string_view entry,
                            long long fallback) const {
  const std::optional<std::string> text = Find(section, entry);
  if (!text) return fallback;
  // Text that is not a number gives the fallback too, just like an absent entry.
  return ParseProfileInteger(*text).value_or(fallback);
}

std::optional<long long> ParseProfileInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<long long> value;
  // "-0x10" gives -16 and "$1F" gives 31. A bare "0x" falls to the decimal branch and fails there
  // at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    value = ParseDigits(text.substr(2), 16);
  } else if (!text.empty() && text.front() == '$') {
    value = ParseDigits(text.substr(1), 16);
  } else {
    value = ParseDigits(text, 10);
  }
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// Takes no sign or prefix: "0A00" gives 2560, "0x0A00" gives no value.
std::optional<long long> ParseHexDigits(std::string_view text) { return ParseDigits(text, 16); }

}  // namespace kitdata
