// The chip socket: which OTP chip sits in it, and the chip's memory, kept in a file so that a
// chip programmed by one run is read by the next. Programming only turns bits from 1 to 0.
#pragma once

#include <cstdint>
#include <optional>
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

  // "none" empties the socket. Otherwise opens or creates `memory_file` and makes it the chip's
  // size, new bytes blank (0xFF), and seats it in place of the chip there; the new chip answers
  // with `detection_byte` when given, else its own. False with a message in `error`, the socket
  // then as it was.
  bool Insert(const std::string& family_code, const std::string& memory_file, std::string& error,
              std::optional<std::uint8_t> detection_byte = std::nullopt);
  // Takes the chip out; its file keeps what was programmed.
  void Empty();

  const ChipKind* Kind() const { return kind_; }
  // The kind of the chip seated last, also after the socket was emptied; nullptr before any.
  const ChipKind* LastKind() const { return last_kind_; }
  // The detection byte the seated chip answers POWER_CHIP with.
  std::uint8_t DetectionByte() const;
  // Bytes at `address`; addresses beyond the chip read 0xFF. False when the file fails.
  bool Read(std::uint32_t address, std::uint8_t* data, int length) const;
  // Programs bytes at `address` (each stored byte becomes stored AND new), straight into the
  // file; addresses beyond the chip are ignored.
  bool Program(std::uint32_t address, const std::uint8_t* data, int length);

 private:
  const ChipKind* kind_ = nullptr;
  const ChipKind* last_kind_ = nullptr;
  std::optional<std::uint8_t> detection_byte_;
  int fd_ = -1;
};

}  // namespace voxbox
