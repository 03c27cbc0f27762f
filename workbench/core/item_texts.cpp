#include "core/item_texts.h"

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

}  // namespace workbench
