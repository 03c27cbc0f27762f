// Q, the quality of a voice as the chip plays it: the SNR in dB of what the chip plays (the
// voice converted to its rate, encoded with its type, decoded as the chip decodes, at its
// playback rate), resampled back to the source's own rate (libsoxr, very high quality), against
// the source itself (its mono mix as the converter reads it, trim applied) over the source's
// length. It counts the bandwidth a lower rate loses as well as the noise the encoding adds.
// The fit maximises it; a voice played exactly as its source counts as kQualityCeilingDb.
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

namespace workbench {

// What Q is when the chip plays the source exactly, and its upper bound: a finite number, so
// means and comparisons stay finite.
inline constexpr double kQualityCeilingDb = 99.0;

// The signal a voice is measured against, at its own rate.
struct VoiceReference {
  std::vector<float> samples;  // full scale 1.0
  int rate_hz = 0;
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

// The 8-bit voice the chip gets at one rate, and the level the conversion gave it.
struct RateVoice {
  std::vector<std::uint8_t> samples;
  double gain = 1.0;  // the normalisation's factor; 1 without one
};
bool MakeRateVoice(const VoiceItem& item, const VoiceReference& reference, int rate_hz,
                   RateVoice& voice, std::string& error);

// Q of `played` (the chip's 8-bit output, of which the first `voice_samples` are the voice and
// the rest the codec's padding) at `played_rate_hz` against `reference` scaled by `gain`.
bool QualityDb(const VoiceReference& reference, std::span<const std::uint8_t> played,
               std::size_t voice_samples, double played_rate_hz, double gain, double& q_db,
               std::string& error);

// Q of the item played as `kind` (raw or compressed, in the project's format and encoder) from
// `voice` at `rate_hz`.
bool MeasureVoiceQuality(const VoiceProject& project, const VoiceReference& reference,
                         const RateVoice& voice, int rate_hz, VoiceKind kind, double& q_db,
                         std::string& error);

// Q of a voice item at its present settings (its rate, type, conversion): what the SNR column's
// tooltip and the fit's report show for it. False for a mute or an unreadable source.
bool ItemQualityDb(const VoiceProject& project, const VoiceItem& item, double& q_db,
                   std::string& error);

}  // namespace workbench
