// The texts the file list, the group grids, the voice table and the project file show for
// the values of the voice project: one place, so every view reads the same text.
#pragma once

#include <string>
#include <string_view>

#include "core/voice_project.h"

namespace workbench {

// "Mute: <time as typed> mS" for a mute (empty until its time is accepted), else the file name.
std::string ItemNameText(const VoiceItem& item);
// The sample rate in decimal; "--" for a mute.
std::string ItemRateText(const VoiceItem& item);
// Bytes in the chip, decimal.
std::string ItemSizeText(const VoiceItem& item);
// "*Mute<time as typed>" for a mute (empty until accepted), else the full path.
std::string ItemPathText(const VoiceItem& item);
// "8-bit PCM", the project's compression format or "Mute".
std::string_view ItemTypeText(const VoiceProject& project, const VoiceItem& item);
// The group's six-character item codes, concatenated.
std::string ItemListText(const VoiceGroup& group);
// Seconds with two decimals ("1.25") that `samples` take at `rate` Hz; empty for rate 0.
std::string DurationText(uint64_t samples, uint32_t rate);
// The duration column: a voice file's from its data size (one byte per sample), a converted
// item's from its converted voice, a mute's from its time; empty for an unreadable file or a
// mute without a time.
std::string ItemDurationText(const VoiceItem& item, uint32_t data_size);

}  // namespace workbench
