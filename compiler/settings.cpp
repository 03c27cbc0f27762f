/*
 * Turns the quoted text of a setting into its value: a device name into a ROM size, a yes or no
 * into a bool. Neither function reports anything; nullopt tells the caller to raise the error.
 */
#include "settings.h"

#include <array>

#include "names.h"

namespace qv7 {
namespace {

struct Device {
  std::string_view name;
  int32_t size;
};

// No name is a prefix of another, so row order has no effect on the lookup.
constexpr std::array<Device, 14> kDevices = {{
    {"eVox10", 0x8000},
    {"eVox21", 0x10000},
    {"eVox42", 0x20000},
    {"eVox85", 0x40000},
    {"eVox170", 0x80000},
    {"eVox341", 0x100000},
    {"eVoxAny", 0x100000},
    {"eVox3k10", 0x8000},
    {"eVox3k21", 0x10000},
    {"eVox3k42", 0x20000},
    {"eVox3k85", 0x40000},
    {"eVox3k170", 0x80000},
    {"eVox3k341", 0x100000},
    {"eVox3kAny", 0x100000},
}};

}  // namespace

std::optional<int32_t> LookupDeviceSize(std::string_view quoted_text) {
  // substr(1) throws on an empty view.
  if (quoted_text.empty())
    return std::nullopt;
  std::string_view text = quoted_text.substr(1);
  for (const Device& device : kDevices) {
    if (StartsWithName(text, device.name))
      return device.size;
  }
  return std::nullopt;
}

std::optional<bool> ParseYesNo(std::string_view quoted_text) {
  if (SameName(quoted_text, "\"Yes\""))
    return true;
  if (SameName(quoted_text, "\"No\""))
    return false;
  return std::nullopt;
}

}  // namespace qv7
