// Voices at a rate the chip cannot play: the voice script's rate gives a divider that does not
// fit the group entry's byte, which keeps its low 8 bits and so plays another rate (a 3000 Hz
// voice at 12,987 Hz). A compile refuses them before anything is written, naming each with its
// rate and the rates the chip plays, and offers to convert each to the nearest rate the chip
// plays exactly that the converter makes. The limits are chipdecode's (chip_rates.h).
//
// Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/voice_project.h"

namespace workbench {

struct UnplayableVoice {
  std::size_t index = 0;      // in the project's items
  std::uint32_t rate_hz = 0;  // the rate the voice script would give
  int convert_to_hz = 0;      // the exact chip rate the conversion offers
};

// The voice items (mutes have no rate of their own) whose rate the chip cannot play, in list
// order.
std::vector<UnplayableVoice> FindUnplayableVoices(const VoiceProject& project);

// One line per voice: "Voice "slow.wav" (I0001) is 3000 Hz, a rate the chip cannot play (it
// plays 3907 to 1000000 Hz); converted it would be 4000 Hz."
std::string UnplayableVoicesText(const VoiceProject& project,
                                 const std::vector<UnplayableVoice>& voices);

// The question that follows the lines when the conversion of `voices` is offered: "Convert it
// to that rate (one undo step) and compile?", for several "them to those rates".
std::string ConvertRatesQuestion(std::size_t voices);

// The project with each of `voices` a converted item of its source at its offered rate, all
// else as it was. nullopt with the converter's line naming the file in `error` when a source
// cannot be converted.
std::optional<VoiceProject> ConvertToChipRates(const VoiceProject& project,
                                               const std::vector<UnplayableVoice>& voices,
                                               std::string& error);

}  // namespace workbench
