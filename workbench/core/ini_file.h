// Read-only INI files with the desktop profile semantics the kit's settings
// files were written for:
// - section and entry names compare without regard to case;
// - a value is the text after the first '=' with surrounding blanks removed,
//   and one pair of double quotes wrapping the whole value is dropped;
// - the first occurrence of an entry wins; there are no inline comments;
// - a missing file, section or entry yields the caller's default; an entry
//   that is present but empty yields empty text;
// - an integer entry that is not a whole number (decimal with sign, or
//   hexadecimal after "0x" or "$") yields the default; a flag is an integer
//   and non-zero means on.
// Line ends may be CR LF, LF or CR. Any bytes are accepted; nothing is ever
// written back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace workbench {

class IniFile {
 public:
  IniFile() = default;
  // Reads the file at `path`; a missing or unreadable file (or a folder)
  // leaves the reader empty, so every lookup gives its default.
  explicit IniFile(const std::string& path);

  // Replaces the contents with the parsed `text`.
  void Parse(std::string_view text);

  bool Loaded() const { return loaded_; }

  std::string ReadString(std::string_view section, std::string_view entry,
                         std::string_view default_value) const;
  int32_t ReadInteger(std::string_view section, std::string_view entry,
                      int32_t default_value) const;
  bool ReadFlag(std::string_view section, std::string_view entry,
                bool default_value) const;
  bool HasEntry(std::string_view section, std::string_view entry) const;

 private:
  const std::string* Find(std::string_view section, std::string_view entry) const;

  // Key: lower-case section name, a newline, lower-case entry name.
  std::unordered_map<std::string, std::string> values_;
  bool loaded_ = false;
};

}  // namespace workbench
