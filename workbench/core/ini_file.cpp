/*
 * Parses INI text once into a map from section and entry to value, which all the reads then query
 * through Find. Names are lowered both when stored and when looked up, so lookups ignore case.
 * Parse replaces whatever was held before, and each typed read falls back to the caller's default.
 */
#include "core/ini_file.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/text_util.h"

namespace workbench {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  auto is_blank = [](char character) { return character == ' ' || character == '\t'; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& character : result) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return result;
}

// The line feed is an unambiguous separator: Parse splits lines on it, so no stored section or
// entry name can contain one.
std::string MakeKey(std::string_view section, std::string_view entry) {
  return Lower(section) + '\n' + Lower(entry);
}

}  // namespace

IniFile::IniFile(const std::string& path) {
  std::error_code error;
  // Tested before opening, since opening a fifo could block. The error_code overload keeps a
  // failed query from throwing; on either early return Parse is not run.
  if (!std::filesystem::is_regular_file(path, error)) return;
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return;
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  Parse(text);
}

void IniFile::Parse(std::string_view text) {
  values_.clear();
  loaded_ = true;
  // Skips a UTF-8 byte order mark, which would otherwise hide the '[' of a section on the first
  // line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string section;
  bool in_section = false;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      // Takes CR LF as one line end, and a lone CR or LF as one too.
      text.remove_prefix(end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1));
    }
    line = TrimBlanks(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A header without ']' is ignored and the previous section stays in force. Text after the
      // ']' is dropped.
      if (close == std::string_view::npos) continue;
      section = std::string(TrimBlanks(line.substr(1, close - 1)));
      in_section = true;
      continue;
    }
    size_t equals = line.find('=');
    // Lines before the first section, or without '=', are skipped. The first '=' splits the line,
    // so a value may contain more of them.
    if (!in_section || equals == std::string_view::npos) continue;
    std::string_view entry = TrimBlanks(line.substr(0, equals));
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    // Removes one pair of quotes after trimming, so blanks inside the quotes survive. The length
    // test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // try_emplace keeps the first value of a repeated entry, also when its section appears again
    // further down.
    values_.try_emplace(MakeKey(section, entry), value);
  }
}

const std::string* IniFile::Find(std::string_view section, std::string_view entry) const {
  auto found = values_.find(MakeKey(section, entry));
  return found == values_.end() ? nullptr : &found->second;
}

// An entry that is present but empty returns empty text; the default is for missing entries only.
std::string IniFile::ReadString(std::string_view section, std::string_view entry,
                                std::string_view default_value) const {
  const std::string* value = Find(section, entry);
  return value ? *value : std::string(default_value);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view entry,
                             int32_t default_value) const {
  const std::string* value = Find(section, entry);
  if (!value) return default_value;
  // Text that does not parse as an integer gives the default, just like a missing entry.
  return ParseProfileInteger(*value).value_or(default_value);
}

bool IniFile::ReadFlag(std::string_view section, std::string_view entry,
                       bool default_value) const {
  return ReadInteger(section, entry, default_value ? 1 : 0) != 0;
}

bool IniFile::HasEntry(std::string_view section, std::string_view entry) const {
  return Find(section, entry) != nullptr;
}

}  // namespace workbench
