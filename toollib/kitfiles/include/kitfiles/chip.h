// One OTP chip of the eVOX family as the writer tool, the box emulator, the kit data generator
// and the workbench know it. The rows are generated from kitdata/devices.ini
// (kitfiles/chip_rows.h, made by chipgen).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kitfiles {

struct Chip {
  std::string_view part_code;     // unique per row
  std::uint32_t command_id;       // sent in SELECT_CHIP and POWER_CHIP
  std::uint32_t highest_address;  // last valid chip address
  std::string_view label;         // printed by the writer tool, blanks included
  // What the box's chip identification answers for this chip; none for a chip that no byte
  // selects.
  std::optional<std::uint8_t> detection_byte;
  std::uint8_t second_identification_byte;  // the box's second identification byte
  // The chip name that forces this chip on the writer's command line, and the code at the
  // start of its DAT files' header text; empty when none.
  std::string_view family_code;
  // The device section of setup.ini ("Z1" ...) that holds the chip's devices; empty for a chip
  // the kit builds no images for.
  std::string_view section;
  // The workbench's name of the chip ("eVOX10"), which the writer also takes as a chip name;
  // empty when it has none.
  std::string_view device_name;

  constexpr std::uint32_t Size() const { return highest_address + 1; }
};

}  // namespace kitfiles
