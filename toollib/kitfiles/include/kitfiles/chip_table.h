// The chip families the kit builds images for: each family's code, which begins the header
// text of its DAT files and device program files, and the device section of setup.ini
// ("Z1" ...) that holds its devices.
#pragma once

#include <array>
#include <string_view>

namespace kitfiles {

struct ChipFamily {
  std::string_view section;
  std::string_view code;
};

// No code is the beginning of another, so a text begins with at most one of them.
inline constexpr std::array<ChipFamily, 5> kChipFamilies{{
    {"Z1", "_Nzz10"},
    {"Z2", "_Nzz21"},
    {"Z3", "_Nzz42"},
    {"Z4", "_Nzz85"},
    {"Z6", "_Nzz341"},
}};

// The family whose code is exactly `code`, or nullptr.
const ChipFamily* FamilyOfCode(std::string_view code);
// The family of a device section ("Z4"), or nullptr.
const ChipFamily* FamilyOfSection(std::string_view section);
// The family whose code `text` begins with ("_Nzz3411 ..." is "_Nzz341"), or nullptr.
const ChipFamily* FamilyAtStartOf(std::string_view text);

}  // namespace kitfiles
