// The box's firmware: the application's command set and the boot code, over the chip socket and
// the firmware area. Each request is executed at once; its result goes out with the next reply.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "box_options.h"
#include "chip_socket.h"
#include "firmware_area.h"

namespace voxbox {

using Payload = std::array<std::uint8_t, 64>;

struct Outcome {
  Payload result{};
  // Set when the request makes the box leave the bus and come back running this code.
  std::optional<Mode> reenumerate_as;
};

class Box {
 public:
  Box(const BoxOptions& options, ChipSocket& socket, FirmwareArea& firmware);

  Outcome Execute(const Payload& request);
  Mode CurrentMode() const { return mode_; }
  // Called when the box comes back on the bus after a re-enumeration.
  void Restart(Mode mode);

 private:
  Outcome ExecuteApplication(const Payload& request);
  Outcome ExecuteBootCode(const Payload& request);
  Outcome Common(const Payload& request, bool& handled);
  Payload VersionResult(Version version) const;
  Version ApplicationVersion() const;
  Mode ModeAfterRunApplication() const;

  // Application: chip access.
  Payload SelectChip(const Payload& request);
  Payload PowerChip(const Payload& request);
  Payload ReadData(const Payload& request);
  Payload WriteData(const Payload& request);
  // Boot code: firmware area.
  Payload EraseBlocks(const Payload& request);
  Payload ProgramRecord(const Payload& request, bool program);

  const BoxOptions& options_;
  ChipSocket& socket_;
  FirmwareArea& firmware_;
  Mode mode_;
  std::uint8_t selected_chip_ = 0;
  bool powered_ = false;
  bool access_ = false;
  std::uint32_t address_counter_ = 0;
};

}  // namespace voxbox
