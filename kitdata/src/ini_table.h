// A read-only INI table with the kit's profile semantics, for the data generator and its
// tests: section and entry names compare without regard to case, the value is the text after
// the first '=' with surrounding blanks removed (one pair of double quotes wrapping the whole
// value is dropped), the first occurrence wins, no inline comments. Lines that are neither a
// section header nor hold an '=' are ignored; CR LF, LF and CR line ends are accepted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kitdata {

class IniTable {
 public:
  struct Entry {
    std::string name;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  // Parses text; never fails (text that is not INI simply yields no entries).
  static IniTable Parse(std::string_view text);
  // Reads and parses a file; nullopt when the file cannot be read.
  static std::optional<IniTable> Load(const std::string& path);

  const std::vector<Section>& Sections() const { return sections_; }
  const Section* FindSection(std::string_view section) const;
  std::optional<std::string> Find(std::string_view section, std::string_view entry) const;
  std::string Text(std::string_view section, std::string_view entry,
                   std::string_view fallback = {}) const;
  // Whole decimal number (sign allowed) or hexadecimal with "0x" or "$"; fallback otherwise.
  long long Integer(std::string_view section, std::string_view entry, long long fallback) const;

 private:
  std::vector<Section> sections_;
};

// Parses a whole number as the profile reader does; nullopt when the text is not one.
std::optional<long long> ParseProfileInteger(std::string_view text);
// Parses hexadecimal digits without prefix (as description files hold Offset); nullopt otherwise.
std::optional<long long> ParseHexDigits(std::string_view text);

}  // namespace kitdata
