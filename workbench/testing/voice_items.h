// Voice items for the workbench tests, as "Add File" and the mute box make them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/voice_project.h"

namespace workbench::testing {

// A voice file item of `kind`, named after its file, taking `size` bytes in the chip.
inline VoiceItem VoiceFileItem(VoiceKind kind, const std::string& path, uint32_t rate,
                               int64_t size = 100) {
  VoiceItem item;
  item.kind = kind;
  item.name = std::filesystem::path(path).filename().string();
  item.path = path;
  item.sample_rate = rate;
  item.size = size;
  return item;
}

// A mute whose time was typed as `time`.
inline VoiceItem MuteItem(const std::string& time) {
  VoiceItem item;
  item.kind = VoiceKind::kMute;
  item.mute_time = time;
  return item;
}

}  // namespace workbench::testing
