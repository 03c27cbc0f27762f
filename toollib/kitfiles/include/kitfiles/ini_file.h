// Read-only INI files with the desktop profile semantics the kit's settings files were written
// for:
// - section and entry names compare without regard to case; a section named twice is one;
// - a value is the text after the first '=' with surrounding blanks removed, and one pair of
//   double quotes wrapping the whole value is dropped;
// - the first occurrence of an entry wins; there are no inline comments; lines that are neither
//   a section header nor hold an '=' (and entries before the first section) are ignored;
// - a missing file, section or entry yields the caller's default; an entry that is present but
//   empty yields empty text;
// - an integer entry that is not a whole number (decimal with sign, or hexadecimal after "0x"
//   or "$") or lies outside 32 bits yields the default; a flag is an integer and non-zero
//   means on.
// Line ends may be CR LF, LF or CR; a UTF-8 byte order mark is skipped. Any bytes are
// accepted; nothing is ever written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kitfiles {

class IniFile {
 public:
  struct Entry {
    std::string name;
    std::string value;
  };
  struct Section {
    std::string name;            // as first written
    std::vector<Entry> entries;  // in file order, repeated names included
  };

  IniFile() = default;
  // Reads the file at `path`; a missing or unreadable file (or a folder) leaves the reader
  // empty and not Loaded(), so every lookup gives its default.
  explicit IniFile(const std::string& path);
  // A reader of `text`.
  static IniFile FromText(std::string_view text);
  // The file at `path`, or nullopt when it cannot be read.
  static std::optional<IniFile> Load(const std::string& path);

  // Replaces the contents with the parsed `text`.
  void Parse(std::string_view text);

  bool Loaded() const { return loaded_; }

  const std::vector<Section>& Sections() const { return sections_; }
  const Section* FindSection(std::string_view section) const;
  std::optional<std::string> Find(std::string_view section, std::string_view entry) const;
  bool HasEntry(std::string_view section, std::string_view entry) const;

  std::string ReadString(std::string_view section, std::string_view entry,
                         std::string_view default_value) const;
  int32_t ReadInteger(std::string_view section, std::string_view entry,
                      int32_t default_value) const;
  bool ReadFlag(std::string_view section, std::string_view entry, bool default_value) const;

 private:
  const std::string* FindValue(std::string_view section, std::string_view entry) const;

  std::vector<Section> sections_;
  // Lower-case section name to its index in sections_.
  std::unordered_map<std::string, size_t> section_index_;
  // Lower-case section name, a newline, lower-case entry name: the first value.
  std::unordered_map<std::string, std::string> values_;
  bool loaded_ = false;
};

// An integer as the profile reader accepts it: decimal with sign, or hexadecimal after "0x" or
// "$" (sign allowed before either). Text that is not one, or a value outside 32 bits, gives
// nullopt.
std::optional<int32_t> ParseProfileInteger(std::string_view text);

// Hexadecimal digits without prefix or sign (as description files hold Offset); nullopt for
// anything else or a value that does not fit 62 bits.
std::optional<int64_t> ParseHexDigits(std::string_view text);
// The same for decimal digits.
std::optional<int64_t> ParseDecimalDigits(std::string_view text);

}  // namespace kitfiles
