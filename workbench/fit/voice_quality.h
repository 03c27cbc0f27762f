// Q, the quality of a voice as the chip plays it, as a listener would rate it: the perceptual
// score (quality/perceptual_quality.h, 1.0 bad to 5.0 excellent) of what the chip plays (the
// voice converted to its rate, encoded with its type, decoded as the chip decodes, at its
// playback rate) against the source itself (its mono mix as the converter reads it, trim
// applied). It hears the bandwidth a lower rate loses as well as the noise the encoding adds,
// and whether the voice is speech or another sound. The fit maximises its smallest value.
//
// Plain C++, no state: callable from any thread. Failures are results with a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audioconv/audio_conversion.h"
#include "core/voice_project.h"
#include "quality/perceptual_quality.h"

namespace workbench {

// The scale of Q.
inline constexpr double kLowestQuality = quality::kWorstMos;
inline constexpr double kHighestQuality = quality::kBestMos;

// Q's text: one decimal.
std::string QualityText(double q);
// The scale's word for a Q: "bad", "poor", "fair", "good" or "excellent".
const char* QualityWord(double q);

// The signal a voice is measured against, at its own rate.
struct VoiceReference {
  std::vector<float> samples;  // full scale 1.0
  int rate_hz = 0;
  quality::Reference heard;  // the samples analysed for the perceptual score
  // An 8-bit mono WAV item's own bytes, played as they are at the item's own rate.
  std::vector<std::uint8_t> raw_bytes;
  bool from_raw_wave = false;
};

// The reference of a voice item: an 8-bit mono WAV item read as qv7gen reads it, a converted
// item's source read as the converter reads it (mono mix, its trim). False with the reason.
bool LoadVoiceReference(const VoiceItem& item, VoiceReference& reference, std::string& error);

// The conversion that makes an item a voice at `rate_hz`: a converted item's settings with that
// rate; for an 8-bit mono WAV item none at its own rate, else the default conversion (no trim, no
// normalisation, dither) at that rate.
std::optional<audioconv::Settings> ConversionAt(const VoiceItem& item, int rate_hz);

// The 8-bit voice the chip gets at one rate.
struct RateVoice {
  std::vector<std::uint8_t> samples;
};
bool MakeRateVoice(const VoiceItem& item, const VoiceReference& reference, int rate_hz,
                   RateVoice& voice, std::string& error);

// Q of `played` (the chip's 8-bit output, of which the first `voice_samples` are the voice and
// the rest the codec's padding) at `played_rate_hz` against `reference`. The score hears the
// copy at the source's level, so the conversion's normalisation costs nothing.
bool PlayedQuality(const VoiceReference& reference, std::span<const std::uint8_t> played,
                   std::size_t voice_samples, double played_rate_hz, double& q, std::string& error);

// Q of the item played as `kind` (raw or compressed, in the project's format and encoder) from
// `voice` at `rate_hz`.
bool MeasureVoiceQuality(const VoiceProject& project, const VoiceReference& reference,
                         const RateVoice& voice, int rate_hz, VoiceKind kind, double& q,
                         std::string& error);

// Q of a voice item at its present settings (its rate, type, conversion): what the Q column,
// the fit and its report show for it. False for a mute or an unreadable source.
bool ItemQuality(const VoiceProject& project, const VoiceItem& item, double& q, std::string& error);

}  // namespace workbench
