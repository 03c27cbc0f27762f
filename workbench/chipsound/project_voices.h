// What the chip does with a voice project's items, as the script writer puts them into the
// voice script: the encoding of each item, the rate of its group entries and a mute's length.
#pragma once

#include <cstdint>
#include <optional>

#include "chipsound/chip_render.h"
#include "core/voice_project.h"

namespace workbench {

// PCM for a raw item; for a compressed item ADPCM (with the search's state count under
// "Best quality") or EQ01 by the project's format. nullopt for a mute.
std::optional<ChipEncoding> ChipEncodingOf(const VoiceProject& project, const VoiceItem& item);

// The rate its group entries carry: the item's rate, 8000 for a mute; 0 (no playback rate)
// for a rate beyond the 32-bit signed range.
std::int32_t ChipEntryRateHz(const VoiceItem& item);

// A mute's `.Silence` length in samples: milliseconds * FS / 1000 with FS = 8000.
std::int64_t ChipSilenceLength(const VoiceItem& item);

}  // namespace workbench
