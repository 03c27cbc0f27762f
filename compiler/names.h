// Name comparison of the voice script: names, keywords' string values and device names are
// compared without regard to (ASCII) case.
#pragma once

#include <string_view>

namespace qv7 {

bool same_name(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, ignoring case; false when `text` is shorter.
bool starts_with_name(std::string_view text, std::string_view prefix);

}  // namespace qv7
