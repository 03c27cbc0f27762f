/*
 * Turns byte counts into display text: one function groups the digits, and the others add units
 * around its result. Both gauge texts treat a maximum of zero or less as no device and return an
 * empty string.
 */
#include "core/size_texts.h"

namespace workbench {

std::string GroupedNumber(int64_t value) {
  const bool negative = value < 0;
  // Through unsigned: the lowest int64_t has no positive twin.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  // Works from the right, so a comma never shifts the positions still to come: 1048576 gets one at
  // 4, then at 1. Stopping at 0 keeps 123 free of a leading comma.
  for (int position = static_cast<int>(digits.size()) - 3; position > 0; position -= 3)
    digits.insert(static_cast<size_t>(position), ",");
  return negative ? "-" + digits : digits;
}

std::string MemoryUsedText(const MemoryGaugeState& state) {
  if (state.maximum <= 0)
    return {};
  return GroupedNumber(state.usage) + " bytes used";
}

std::string MemoryFreeText(const MemoryGaugeState& state) {
  if (state.maximum <= 0)
    return {};
  // A usage equal to the maximum is not over: it reads "0 bytes free".
  if (state.usage > state.maximum)
    return GroupedNumber(state.usage - state.maximum) + " bytes over";
  return GroupedNumber(state.maximum - state.usage) + " bytes free";
}

std::string DeviceSizeText(int64_t size) {
  if (size < 0)
    return "size unknown";
  std::string text = GroupedNumber(size) + " bytes";
  // Whole KiB only: 1536 shows bytes alone.
  if (size >= 1024 && size % 1024 == 0)
    text += " (" + GroupedNumber(size / 1024) + " KiB)";
  return text;
}

}  // namespace workbench
