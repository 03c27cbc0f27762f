/*
 * Compares and hashes names through the same ASCII lower-casing, because a hash map finds a name
 * only if spellings that compare equal also hash alike.
 */
#include "names.h"

#include <cstdint>

namespace qv7 {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  // With equal lengths, a prefix match covers both names completely.
  return a.size() == b.size() && StartsWithName(a, b);
}

bool StartsWithName(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i]))
      return false;
  }
  return true;
}

// FNV-1a over the lower-case spelling.
std::size_t NameHash::operator()(std::string_view name) const {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(Lower(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace qv7
