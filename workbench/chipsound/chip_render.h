// A voice as the chip will play it: encoded in memory by qv7gen's own encoders (the library,
// not a copy), decoded by the chip decoder, at the playback rate its group entry gives.
//
// The decoded buffer holds every sample the chip plays, which is the group entry's sample
// count: an ADPCM voice of odd length plays one more sample (the pad code 0 of its last byte),
// an EQ01 voice is padded to whole blocks of 8 with the middle code (128). Its first
// source.size() samples stand against the source one for one; the encoders never resample.
//
// Plain C++, no globals besides constant tables: callable from any thread. Failures are
// results with a reason, never exceptions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolio/file_identity.h"

namespace workbench {

enum class ChipCompression { kPcm, kAdpcm, kEq01 };

// How qv7gen encodes one voice. EQ01 is always 5 bits with mu 26, the only EQ01 setting the
// workbench's scripts write.
struct ChipEncoding {
  ChipCompression compression = ChipCompression::kPcm;
  int search_states = 0;  // ADPCM only: 0 the standard encoder, else `.Global $Search`

  bool operator==(const ChipEncoding&) const = default;
};

// Longest voice rendered at once; the chip decoder's own limit.
inline constexpr std::size_t kMaxChipVoiceSamples = std::size_t{1} << 26;

// The rate divider qv7gen stores for a group entry written with rate `entry_rate_hz`:
// (Rck / 8) / rate in 32-bit integers, kept to its low byte (so a rate below 3922 Hz wraps,
// as on the chip). 0 (no playback rate) for a rate of 0.
std::uint8_t ChipRateDivider(std::int32_t entry_rate_hz);

// Rck / 8 / divider in Hz with Rck = 8 MHz; 0 for divider 0.
double ChipPlaybackRateHz(std::uint8_t rate_divider);

struct ChipVoice {
  std::vector<std::uint8_t> samples;  // 8-bit unsigned, 128 silence
  std::uint8_t rate_divider = 0;
  double playback_rate_hz = 0.0;  // 0: the entry has no playback rate
};

// Encodes `source` (8-bit unsigned samples) as `encoding`, decodes it as the chip does and
// fills `voice` for a group entry of rate `entry_rate_hz`. That rate is also taken for the rate
// the voice's WAV file says, as in every script the workbench writes: the ADPCM search shapes
// its noise by it. False with a reason in `error` for
// a source longer than kMaxChipVoiceSamples or when memory runs out.
bool RenderAsChip(std::span<const std::uint8_t> source, const ChipEncoding& encoding,
                  std::int32_t entry_rate_hz, ChipVoice& voice, std::string& error);

// A silence of `length` samples (the `.Silence` value) as the chip plays it: 128 throughout.
// False for a length below 1 or above kMaxChipVoiceSamples.
bool RenderSilence(std::int64_t length, std::int32_t entry_rate_hz, ChipVoice& voice,
                   std::string& error);

// Which voice file was read, to tell whether it changed since.
using VoiceFileStamp = toolio::FileVersion;

// Reads the samples of an 8-bit mono WAV file the way qv7gen does: a regular file only (a
// FIFO never blocks), the "fmt " and "data" chunks found by walking the chunks, every sample
// of the data chunk present. False with a reason naming the file otherwise. `stamp`, when
// given, receives the stamp of the file actually read.
bool ReadVoiceSamples(const std::string& path, std::vector<std::uint8_t>& samples,
                      std::string& error, VoiceFileStamp* stamp = nullptr);

// ReadVoiceSamples followed by RenderAsChip: what the "as the chip" preview plays for one
// group entry.
bool RenderVoiceFileAsChip(const std::string& path, const ChipEncoding& encoding,
                           std::int32_t entry_rate_hz, ChipVoice& voice, std::string& error);

}  // namespace workbench
