// The device catalogue the kit ships (kitdata/devices.ini): trigger modes with their pin
// tables, devices with their setup.ini entries and image properties, and one folder per
// device and trigger mode. Loading checks every value the generator relies on, so a bad
// table stops the build with a message instead of producing a broken kit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kitfiles/ini_file.h"

namespace kitdata {

inline constexpr int kPinColumns = 11;

// The four trigger modes the workbench knows: their bit in a device's Pack value, their
// PackName entry and their pack number (the digit of the device folder's name).
struct TriggerModeSlot {
  int bit;
  const char* entry;
  int pack_number;
};
inline constexpr TriggerModeSlot kTriggerModeSlots[] = {
    {1, "Pack01", 1}, {2, "Pack02", 2}, {16, "Pack05", 5}, {128, "Pack08", 8}};
using PinRow = std::array<std::string, kPinColumns>;

struct TriggerMode {
  std::string entry;    // PackName entry: "Pack01", "Pack02", "Pack05", "Pack08"
  int pack_number = 0;  // 1, 2, 5, 8
  int bit = 0;          // its bit in a device's Pack value
  std::string name;     // the text a sound designer sees
  int fixed_rows = 1;
  PinRow line0;
  PinRow line1;
};

struct DeviceFolder {
  const TriggerMode* mode = nullptr;
  std::uint32_t offset = 0;  // ROM address where voice data may begin
  int max_sec = 1;
  std::string name;  // "1x1"
};

struct Device {
  std::string section;  // "Z1"
  char digit = '0';
  std::string symbol;
  std::int32_t size = 0;  // its chip's
  int vout = 0;
  int cout = 0;
  int pack = 0;
  std::string family;   // chip family code, e.g. "_Nzz10"
  int level = 1;        // system-information level: 1 (16 bytes) or 2 (44 bytes)
  int freq_adjust = 0;  // level II frequency adjustment, tenths of a MHz (1..255)
  std::vector<DeviceFolder> folders;
};

struct DeviceTable {
  std::vector<TriggerMode> modes;  // in PackName order
  std::vector<Device> devices;     // in section order

  DeviceTable() = default;
  DeviceTable(const DeviceTable&) = delete;  // folders point into modes
  DeviceTable& operator=(const DeviceTable&) = delete;
  DeviceTable(DeviceTable&&) = default;
  DeviceTable& operator=(DeviceTable&&) = default;
};

// Fills table from the parsed catalogue. Returns false with a message naming the section and
// entry at fault when a value is missing or out of range.
bool LoadDeviceTable(const kitfiles::IniFile& ini, DeviceTable& table, std::string& error);

// The voice output texts of a device, in the workbench's order.
std::vector<std::string> VoiceOutputs(const Device& device);

}  // namespace kitdata
