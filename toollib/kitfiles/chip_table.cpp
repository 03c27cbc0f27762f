#include "kitfiles/chip_families.h"

namespace kitfiles {

const ChipFamily* FamilyOfCode(std::string_view code) {
  for (const ChipFamily& family : kChipFamilies) {
    if (family.code == code)
      return &family;
  }
  return nullptr;
}

const ChipFamily* FamilyOfSection(std::string_view section) {
  for (const ChipFamily& family : kChipFamilies) {
    if (family.section == section)
      return &family;
  }
  return nullptr;
}

const ChipFamily* FamilyAtStartOf(std::string_view text) {
  for (const ChipFamily& family : kChipFamilies) {
    if (text.substr(0, family.code.size()) == family.code)
      return &family;
  }
  return nullptr;
}

}  // namespace kitfiles
