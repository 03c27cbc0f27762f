// The "as the chip" preview below the widgets: each voice the preview would play is rendered as
// the chip plays it (chipsound/chip_render.h) and written as an 8-bit mono WAV file at the
// chip's playback rate, whose path the media player then plays instead of the source.
#pragma once

#include <string>
#include <vector>

#include "chipsound/chip_render.h"
#include "core/voice_project.h"

namespace workbench {

// The first item of `project` whose path is `path` (a mute's path is "*Mute<time>"); nullptr
// when none.
const VoiceItem* ItemOfPath(const VoiceProject& project, const std::string& path);

// Renders `item` as the chip plays it: a mute as its silence, a voice encoded with the encoding
// the script gives its type. False with an empty `error` for an item the script leaves out
// (its source is what there is to hear), with a reason for a voice that cannot be rendered.
bool RenderItemAsChip(const VoiceProject& project, const VoiceItem& item, ChipVoice& voice,
                      std::string& error);

// The bytes of a canonical 8-bit mono WAV file holding `voice` at its playback rate, rounded to
// whole Hz. Empty for a voice without a playback rate.
std::string ChipVoiceWaveFile(const ChipVoice& voice);

// The paths to play for `paths` with the switch on: the voice of path i is rendered and written
// whole as `temp_folder`/AsChip<i+1>.wav (the folder is created when missing). A path of no
// item, an item the script leaves out, and a voice that cannot be rendered or written keep the
// source path; the reasons of the failures are added to `problems`, one a line.
std::vector<std::string> RenderPreviewAsChip(const VoiceProject& project,
                                             const std::vector<std::string>& paths,
                                             const std::string& temp_folder, std::string& problems);

}  // namespace workbench
