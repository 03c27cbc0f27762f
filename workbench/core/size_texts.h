// Byte counts as the window shows them beside the memory gauge and the device lists.
#pragma once

#include <cstdint>
#include <string>

#include "core/voice_project.h"

namespace workbench {

// Decimal with a comma between thousands: "1,048,576".
std::string GroupedNumber(int64_t value);
// Left of the gauge's percentage: "2,616 bytes used"; empty without a device size.
std::string MemoryUsedText(const MemoryGaugeState& state);
// Right of it: "62,920 bytes free", or "1,200 bytes over" for a project larger than the
// device; empty without a device size.
std::string MemoryFreeText(const MemoryGaugeState& state);
// A device's size: "65,536 bytes (64 KiB)"; "size unknown" for a negative size.
std::string DeviceSizeText(int64_t size);

}  // namespace workbench
