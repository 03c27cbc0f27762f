/*
 * Formats the fields of voice items and groups as display text, with mutes branching off to their
 * own forms. ItemDurationText reduces each kind of item to a sample count and a rate, and
 * DurationText does the arithmetic for all of them.
 */
#include "core/item_texts.h"

#include <cstdio>

#include "core/text_util.h"

namespace workbench {

std::string ItemNameText(const VoiceItem& item) {
  if (!item.IsMute())
    return item.name;
  return item.mute_time.empty() ? std::string() : "Mute: " + item.mute_time + " mS";
}

std::string ItemRateText(const VoiceItem& item) {
  return item.IsMute() ? std::string("--") : std::to_string(item.sample_rate);
}

std::string ItemSizeText(const VoiceItem& item) { return std::to_string(item.size); }

std::string ItemPathText(const VoiceItem& item) {
  if (!item.IsMute())
    return item.path;
  return item.mute_time.empty() ? std::string() : "*Mute" + item.mute_time;
}

std::string_view ItemTypeText(const VoiceProject& project, const VoiceItem& item) {
  return project.TypeText(item.kind);
}

std::string ItemListText(const VoiceGroup& group) {
  std::string text;
  text.reserve(group.entries.size() * 6);
  for (const GroupEntry& entry : group.entries)
    text += entry.Code();
  return text;
}

// For 10000 samples at 8000 Hz, (1000000 + 4000) / 8000 is 125 in whole numbers, shown as "1.25".
// Rate 0 returns early because it would divide by zero.
std::string DurationText(uint64_t samples, uint32_t rate) {
  if (rate == 0)
    return {};
  // Hundredths, rounded half up, in whole numbers: no binary fraction shows as "0.99".
  const uint64_t hundredths = (samples * 100 + rate / 2) / rate;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(hundredths / 100),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

std::string ItemDurationText(const VoiceItem& item, uint32_t data_size) {
  // A converted item lasts as long as its converted voice, whatever its source file holds.
  if (item.conversion)
    return DurationText(item.converted_samples, item.sample_rate);
  if (!item.IsMute())
    return DurationText(data_size, item.sample_rate);
  if (item.mute_time.empty())
    return {};
  // The time is kept as typed text, so it is parsed here; text that is no number, or a negative
  // one, shows no duration.
  const std::optional<int64_t> milliseconds = ParseDecimal(item.mute_time);
  if (!milliseconds || *milliseconds < 0)
    return {};
  // Milliseconds are treated as samples at 1000 Hz, so a mute of 1250 shows "1.25".
  return DurationText(static_cast<uint64_t>(*milliseconds), 1000);
}

}  // namespace workbench
