// Signal-to-noise ratio of a voice as the chip plays it against its 8-bit source, for the file
// list's SNR column: a weak voice stands out before the chip is burnt.
#pragma once

#include <cstdint>
#include <span>

namespace workbench {

// Voices below this many dB are marked as weak.
inline constexpr double kWeakVoiceDb = 20.0;

// 10 log10(signal / noise) in dB over the first source.size() samples (the chip's padding
// beyond them has no source to compare with): signal is the source's power around the silence
// value 128, noise the power of decoded - source. +infinity when the two are identical (PCM,
// or a lossless stretch of a codec), also for an empty source; -infinity for a silent source
// that decodes to something else. A decoded buffer shorter than the source counts its missing
// samples as 128.
double VoiceSnrDb(std::span<const std::uint8_t> source, std::span<const std::uint8_t> decoded);

// True when a measured SNR is below kWeakVoiceDb (never for +infinity).
constexpr bool IsWeakVoice(double snr_db) { return snr_db < kWeakVoiceDb; }

}  // namespace workbench
