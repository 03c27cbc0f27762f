// Name comparison of the voice script: names, keywords' string values and device names are
// compared without regard to (ASCII) case.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv7 {

bool SameName(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, ignoring case; false when `text` is shorter.
bool StartsWithName(std::string_view text, std::string_view prefix);

// Hash and equality for hash maps keyed by names, so that names differing only in case meet
// in one slot. Transparent: a std::string_view finds a std::string key without a copy.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const;
};

struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

}  // namespace qv7
