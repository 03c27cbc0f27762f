// The chip socket: which OTP chip sits in it, and the chip's memory, kept in a file so that a
// chip programmed by one run is read by the next. Programming only turns bits from 1 to 0.
#pragma once

#include <cstdint>
#include <string>

#include "kitfiles/chip_table.h"

namespace voxbox {

// A chip the socket can hold: a row of the kit's chip table that has a family code.
using ChipKind = kitfiles::Chip;

// True for a command ID the box can drive a chip with.
bool IsChipCommandId(std::uint8_t command_id);

class ChipSocket {
 public:
  ChipSocket() = default;
  ~ChipSocket();
  ChipSocket(const ChipSocket&) = delete;
  ChipSocket& operator=(const ChipSocket&) = delete;

  // "none" leaves the socket empty. Otherwise opens or creates `memory_file` and makes it the
  // chip's size, new bytes blank (0xFF). False with a message in `error`.
  bool Insert(const std::string& family_code, const std::string& memory_file, std::string& error);

  const ChipKind* Kind() const { return kind_; }
  // Bytes at `address`; addresses beyond the chip read 0xFF. False when the file fails.
  bool Read(std::uint32_t address, std::uint8_t* data, int length) const;
  // Programs bytes at `address` (each stored byte becomes stored AND new), straight into the
  // file; addresses beyond the chip are ignored.
  bool Program(std::uint32_t address, const std::uint8_t* data, int length);

 private:
  const ChipKind* kind_ = nullptr;
  int fd_ = -1;
};

}  // namespace voxbox
