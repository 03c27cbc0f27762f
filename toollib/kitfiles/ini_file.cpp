/*
 * Reads INI text into memory once and answers look-ups from there. Parse splits the text into
 * lines and fills two stores: an ordered list of sections with their entries, duplicates included,
 * and a map that keeps the first value of each section and entry pair. Names are lowered before
 * they become keys, so look-ups ignore case while the list keeps the spelling of the text. A
 * missing or malformed number gives the caller's default.
 */
#include "kitfiles/ini_file.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "kitfiles/text_lines.h"

namespace kitfiles {
namespace {

// Returns a view into the caller's text, so the result lives no longer than that text. Only spaces
// and tabs count as blanks.
std::string_view TrimBlanks(std::string_view text) {
  const auto is_blank = [](char character) { return character == ' ' || character == '\t'; };
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& character : result) {
    // std::tolower is undefined for negative values other than EOF, and a plain char above 0x7F
    // may be negative.
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return result;
}

std::string ValueKey(std::string_view section, std::string_view entry) {
  // The line break keeps pairs apart: without it section "ab" with entry "c" and section "a" with
  // entry "bc" would share the key "abc".
  return Lower(section) + '\n' + Lower(entry);
}

int HexDigitValue(char character) {
  if (character >= '0' && character <= '9')
    return character - '0';
  if (character >= 'a' && character <= 'f')
    return character - 'a' + 10;
  if (character >= 'A' && character <= 'F')
    return character - 'A' + 10;
  return -1;
}

// Digits in `base`, no sign; stops accepting at 2^62 to keep the arithmetic safe.
std::optional<int64_t> ParseUnsigned(std::string_view text, int base) {
  if (text.empty())
    return std::nullopt;
  constexpr int64_t kLimit = int64_t{1} << 62;
  int64_t value = 0;
  for (char character : text) {
    const int digit = HexDigitValue(character);
    // The digit is tested against the base here because HexDigitValue knows only hex: 'a' gives 10
    // and is refused for base 10.
    if (digit < 0 || digit >= base)
      return std::nullopt;
    // Checked before the step: a value near the limit times the base would overflow.
    if (value > (kLimit - digit) / base)
      return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

IniFile::IniFile(const std::string& path) {
  std::error_code error;
  // The error_code overload reports failure instead of throwing; a folder is refused here too.
  if (!std::filesystem::is_regular_file(path, error))
    return;
  std::ifstream stream(path, std::ios::binary);
  if (!stream)
    return;
  const std::string text((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  if (stream.bad())
    return;
  Parse(text);
}

IniFile IniFile::FromText(std::string_view text) {
  IniFile file;
  file.Parse(text);
  return file;
}

std::optional<IniFile> IniFile::Load(const std::string& path) {
  IniFile file(path);
  if (!file.Loaded())
    return std::nullopt;
  return file;
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  section_index_.clear();
  values_.clear();
  loaded_ = true;
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  Section* current = nullptr;
  for (const std::string_view raw : SplitLines(text)) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty())
      continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos)
        continue;
      const std::string_view name = TrimBlanks(line.substr(1, close - 1));
      // The index holds positions, not pointers, because a growing vector moves its elements. A
      // name seen before gives the old position, so its entries gather in one section.
      const auto [found, added] = section_index_.try_emplace(Lower(name), sections_.size());
      if (added)
        sections_.push_back(Section{std::string(name), {}});
      // Taken after the push_back, which may have moved the sections; it stays valid until the
      // next header.
      current = &sections_[found->second];
      continue;
    }
    const size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos)
      continue;
    const std::string_view entry = TrimBlanks(line.substr(0, equals));
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    // Blanks were trimmed before the quotes go, so quoted blanks survive. The size test keeps one
    // lone quote from counting as a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // try_emplace leaves an existing value alone: for A=1 then A=4, look-ups give 1 while the
    // entry list below keeps both.
    values_.try_emplace(ValueKey(current->name, entry), value);
    current->entries.push_back(Entry{std::string(entry), std::string(value)});
  }
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
  const auto found = section_index_.find(Lower(section));
  return found == section_index_.end() ? nullptr : &sections_[found->second];
}

const std::string* IniFile::FindValue(std::string_view section, std::string_view entry) const {
  const auto found = values_.find(ValueKey(section, entry));
  return found == values_.end() ? nullptr : &found->second;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view entry) const {
  const std::string* value = FindValue(section, entry);
  if (value == nullptr)
    return std::nullopt;
  return *value;
}

bool IniFile::HasEntry(std::string_view section, std::string_view entry) const {
  return FindValue(section, entry) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view entry,
                                std::string_view default_value) const {
  const std::string* value = FindValue(section, entry);
  // An entry that is present but empty gives the empty string, not the default.
  return value != nullptr ? *value : std::string(default_value);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view entry,
                             int32_t default_value) const {
  const std::string* value = FindValue(section, entry);
  if (value == nullptr)
    return default_value;
  return ParseProfileInteger(*value).value_or(default_value);
}

bool IniFile::ReadFlag(std::string_view section, std::string_view entry, bool default_value) const {
  return ReadInteger(section, entry, default_value ? 1 : 0) != 0;
}

std::optional<int32_t> ParseProfileInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<int64_t> value;
  // A bare 0x or $ is too short for the hex branches and falls to the decimal one, where its
  // non-digit is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    value = ParseUnsigned(text.substr(2), 16);
  } else if (text.size() > 1 && text[0] == '$') {
    value = ParseUnsigned(text.substr(1), 16);
  } else {
    value = ParseUnsigned(text, 10);
  }
  if (!value)
    return std::nullopt;
  const int64_t signed_value = negative ? -*value : *value;
  // ParseUnsigned accepts values up to 2^62, so the negation above cannot overflow. The 32-bit
  // range is enforced here: 0x80000000 is 2147483648, one too many, while -0x80000000 fits.
  if (signed_value < std::numeric_limits<int32_t>::min() ||
      signed_value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(signed_value);
}

std::optional<int64_t> ParseHexDigits(std::string_view text) { return ParseUnsigned(text, 16); }

std::optional<int64_t> ParseDecimalDigits(std::string_view text) { return ParseUnsigned(text, 10); }

}  // namespace kitfiles
