// The box's application firmware area (box addresses 0x2000..0x7FFF) that the boot code erases
// and programs; in memory, or mirrored to a file (0x6000 bytes) that every change reaches at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "box_options.h"

namespace voxbox {

class FirmwareArea {
 public:
  FirmwareArea();
  ~FirmwareArea();
  FirmwareArea(const FirmwareArea&) = delete;
  FirmwareArea& operator=(const FirmwareArea&) = delete;

  // Loads `file` (an empty path keeps the area in memory). A missing file is created holding the
  // factory application, which states `factory_version`. False with a message in `error`.
  bool Load(const std::string& file, Version factory_version, std::string& error);

  // Sets box addresses [address, address + length) inside the area to 0xFF.
  void Erase(std::uint32_t address, std::uint32_t length);
  // Stores bytes at a box address (the boot code erases and writes whole rows, so any value
  // can be written); bytes outside the area are ignored.
  void Program(std::uint32_t address, const std::uint8_t* data, int length);
  // Bytes at a box address; outside the area they read 0xFF.
  void Read(std::uint32_t address, std::uint8_t* data, int length) const;

  // An application is present unless its first record is blank.
  bool HoldsApplication() const;
  // The release the firmware states at its release tag, if any.
  std::optional<Version> StatedRelease() const;

 private:
  void Persist(std::size_t offset, std::size_t length);

  std::vector<std::uint8_t> bytes_;
  int fd_ = -1;
};

}  // namespace voxbox
