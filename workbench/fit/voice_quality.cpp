/*
 * Scores one voice item as the chip would play it: the item's source becomes a reference signal,
 * the voice is made at one rate, rendered through the chip's encoding and compared with that
 * reference. ItemQuality shows the order the steps need, since each takes the result of the one
 * before. A loaded reference can be used again for other rates and types, and a RateVoice for both
 * types at its rate. A step that fails returns false with the reason in `error`, and `q` is then
 * no result.
 */
#include "fit/voice_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audioconv/source_signal.h"
#include "chipsound/chip_render.h"
#include "chipsound/project_voices.h"
#include "core/converted_voice.h"

namespace workbench {
namespace {

// Unsigned 8-bit audio has its silence at 128, so the byte is both shifted and scaled by it: 0
// gives -1.0, 128 gives 0.0 and 255 gives 127/128, about 0.992.
constexpr float kEightBitScale = 128.0f;

float SampleValue(std::uint8_t sample) {
  return (static_cast<float>(sample) - kEightBitScale) / kEightBitScale;
}

// Needs `samples` and `rate_hz` filled in first, as the analysis is made from them.
bool PrepareHeard(const VoiceItem& item, VoiceReference& reference, std::string& error) {
  if (reference.heard.Prepare({reference.samples, static_cast<double>(reference.rate_hz)}, error))
    return true;
  error = "<" + item.path + ">: " + error;
  return false;
}

}  // namespace

std::string QualityText(double q) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", q);
  return text;
}

const char* QualityWord(double q) {
  // The nearest of the scale's five marks.
  static constexpr const char* kWords[] = {"bad", "poor", "fair", "good", "excellent"};
  // Clamping before the index is taken keeps it within the five words: 0.2 becomes mark 1 and
  // index 0, while 4.5 rounds away from zero to 5 and index 4.
  const long mark = std::lround(std::clamp(q, kLowestQuality, kHighestQuality));
  return kWords[mark - 1];
}

bool LoadVoiceReference(const VoiceItem& item, VoiceReference& reference, std::string& error) {
  // Cleared first, so a reference used again does not keep the raw bytes or the flag of an earlier
  // item.
  reference = {};
  if (item.IsMute()) {
    error = "a mute is not a voice";
    return false;
  }
  if (item.conversion) {
    audioconv::SourceSignal signal =
        audioconv::ReadSourceSignal(item.path, item.conversion->trim_db);
    if (!signal.Ok()) {
      error = signal.message;
      return false;
    }
    reference.samples = std::move(signal.samples);
    reference.rate_hz = signal.info.rate_hz;
    return PrepareHeard(item, reference, error);
  }
  if (!ReadVoiceSamples(item.path, reference.raw_bytes, error))
    return false;
  // The rate the file says, as the voice script carries it.
  reference.rate_hz = static_cast<int>(std::min<std::uint32_t>(item.sample_rate, 1u << 30));
  if (reference.rate_hz <= 0) {
    error = "<" + item.path + "> has no sample rate";
    return false;
  }
  reference.from_raw_wave = true;
  // The bytes stay beside their float copy: the floats are measured, the bytes are what
  // MakeRateVoice hands out at the item's own rate.
  reference.samples.resize(reference.raw_bytes.size());
  std::transform(reference.raw_bytes.begin(), reference.raw_bytes.end(), reference.samples.begin(),
                 SampleValue);
  return PrepareHeard(item, reference, error);
}

std::optional<audioconv::Settings> ConversionAt(const VoiceItem& item, int rate_hz) {
  if (item.conversion) {
    audioconv::Settings settings = *item.conversion;
    settings.rate_hz = rate_hz;
    return settings;
  }
  // No settings is an answer here, not a failure: the file's bytes are played as they stand. A
  // converted item gets settings even at its present rate.
  if (static_cast<std::uint32_t>(rate_hz) == item.sample_rate)
    return std::nullopt;
  audioconv::Settings settings = DefaultConversion();
  settings.rate_hz = rate_hz;
  return settings;
}

bool MakeRateVoice(const VoiceItem& item, const VoiceReference& reference, int rate_hz,
                   RateVoice& voice, std::string& error) {
  voice = {};
  const std::optional<audioconv::Settings> settings = ConversionAt(item, rate_hz);
  if (!settings) {
    voice.samples = reference.raw_bytes;
    return true;
  }
  // Converts from the item's file again, not from `reference.samples`, so the file must still be
  // readable at this point.
  audioconv::MemoryConversion converted = audioconv::ConvertToMemory(item.path, *settings);
  if (!converted.report.Ok()) {
    error = converted.report.message;
    return false;
  }
  voice.samples = std::move(converted.samples);
  return true;
}

bool PlayedQuality(const VoiceReference& reference, std::span<const std::uint8_t> played,
                   std::size_t voice_samples, double played_rate_hz, double& q,
                   std::string& error) {
  // Cuts off the padding, and also covers an output shorter than the voice: with 1000 voice
  // samples, 1024 played ones give 1000 to compare and 990 give 990.
  const std::size_t count = std::min(voice_samples, played.size());
  std::vector<float> heard(count);
  std::transform(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(count), heard.begin(),
                 SampleValue);
  return reference.heard.Measure({heard, played_rate_hz}, q, error);
}

bool MeasureVoiceQuality(const VoiceProject& project, const VoiceReference& reference,
                         const RateVoice& voice, int rate_hz, VoiceKind kind, double& q,
                         std::string& error) {
  // A bare item that carries just the type asked for, so the encoding follows `kind` and the
  // project, not the item's present type.
  VoiceItem as_played;
  as_played.kind = kind;
  const std::optional<ChipEncoding> encoding = ChipEncodingOf(project, as_played);
  if (!encoding) {
    error = "a mute is not a voice";
    return false;
  }
  ChipVoice chip;
  if (!RenderAsChip(voice.samples, *encoding, rate_hz, chip, error))
    return false;
  return PlayedQuality(reference, chip.samples, voice.samples.size(), chip.playback_rate_hz, q,
                       error);
}

bool ItemQuality(const VoiceProject& project, const VoiceItem& item, double& q,
                 std::string& error) {
  VoiceReference reference;
  RateVoice voice;
  // For an unconverted item this is the file's own rate, which makes ConversionAt return nothing
  // and the raw bytes be used.
  const int rate = item.conversion ? item.conversion->rate_hz : static_cast<int>(item.sample_rate);
  return LoadVoiceReference(item, reference, error) &&
         MakeRateVoice(item, reference, rate, voice, error) &&
         MeasureVoiceQuality(project, reference, voice, rate, item.kind, q, error);
}

}  // namespace workbench
