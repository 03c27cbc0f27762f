// The chip table's source: the [Chip<n>] sections of the device catalogue (kitdata/devices.ini),
// numbered from 1 in the order the writer searches them, and the device sections [Z<n>] that
// name a chip by its family code. chipgen turns it into kitfiles/chip_rows.h, so the table the
// programs are built with and the catalogue the kit ships cannot disagree.
//
//   [Chip<n>]  PartCode   seven characters, unique
//              CommandId  the box's command ID for the chip (0x00 to 0xFF)
//              Size       bytes (0x1000 to 0x1000000)
//              Label      the writer's label, in double quotes to keep its blanks
//              Detection  the identification byte that selects it (0x00 to 0xFF), empty: none
//              SecondId   the box's second identification byte (0x00 to 0xFF)
//              Family     the chip family code and forcing chip name, empty: none
//   [Z<n>]     Symbol     the device name of its chip
//              Family     the family code of its chip
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kitfiles/ini_file.h"

namespace kitfiles {

struct ChipSource {
  std::string part_code;
  std::uint32_t command_id = 0;
  std::uint32_t size = 0;
  std::string label;
  std::optional<std::uint8_t> detection_byte;
  std::uint8_t second_identification_byte = 0;
  std::string family_code;
  std::string section;      // the device section that names the chip, empty: none
  std::string device_name;  // its Symbol
};

// The chips of `catalogue` in table order. False with "[section] what is wrong" in `error` when
// a value is missing or out of range, a key is not unique, a family code begins another, or a
// device names a family no chip has (or one that another device names already).
bool ReadChipSource(const IniFile& catalogue, std::vector<ChipSource>& chips, std::string& error);

// The text of kitfiles/chip_rows.h for `chips`: kChips and kDefaultChip (the largest chip).
std::string ChipRowsHeader(const std::vector<ChipSource>& chips);

}  // namespace kitfiles
