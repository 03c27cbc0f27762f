// Section bookkeeping for sections 1..1023: attribute bits and group counts (pass 1), entries
// written (pass 2), and the addresses the layout fixes.
#pragma once

#include <array>
#include <cstdint>

namespace qv7 {

enum SectionAttribute : uint8_t { kEdge = 1, kHold = 2, kReTrg = 4 };

class SectionTable {
 public:
  static constexpr int kMaxSection = 1023;

  static bool ValidNumber(int32_t section) { return section >= 1 && section <= kMaxSection; }

  // Callers pass valid section numbers only.
  void RaiseMaxSection(int section) {
    if (section > max_section_)
      max_section_ = section;
  }
  void set_section_attribute(int section, uint8_t bit, bool on) {
    attributes_[section] =
        static_cast<uint8_t>(on ? attributes_[section] | bit : attributes_[section] & ~bit);
  }
  void add_group_entry(int section) { ++group_count_[section]; }
  // Pass 2: the index of the next entry of `section`, counting it as written.
  int TakeEntryIndex(int section) { return written_[section]++; }

  int MaxSection() const { return max_section_; }
  uint8_t Attributes(int section) const { return attributes_[section]; }
  int GroupCount(int section) const { return group_count_[section]; }
  int64_t TableAddress(int section) const { return table_address_[section]; }
  void SetTableAddress(int section, int64_t address) { table_address_[section] = address; }

 private:
  int max_section_ = 0;
  std::array<uint8_t, kMaxSection + 1> attributes_{};
  std::array<int, kMaxSection + 1> group_count_{};
  std::array<int, kMaxSection + 1> written_{};
  std::array<int64_t, kMaxSection + 1> table_address_{};
};

// ROM addresses fixed by the layout at the end of pass 1.
struct LayoutAddresses {
  int64_t section_table = 0;
  int64_t group_tables = 0;
  int64_t voice_data = 0;
};

}  // namespace qv7
