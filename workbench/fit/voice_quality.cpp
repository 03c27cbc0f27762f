/*
 * Works out Q by rebuilding the voice as the chip would play it and comparing that, sample by
 * sample, with the source signal. LoadVoiceReference comes first, because MakeRateVoice copies the
 * reference's raw bytes when no conversion is needed. The rate voice then goes through the chip
 * encoding in MeasureVoiceQuality, and the result through QualityDb. ItemQualityDb runs this chain
 * at the item's present rate and stops at the first step that fails.
 */
#include "fit/voice_quality.h"

#include <algorithm>
#include <cmath>

#include "audioconv/source_signal.h"
#include "chipsound/chip_render.h"
#include "chipsound/project_voices.h"
#include "core/converted_voice.h"

namespace workbench {
namespace {

constexpr float kEightBitScale = 128.0f;

// Unsigned 8-bit samples have their silence at 128: 0 becomes -1.0, 128 becomes 0.0 and 255
// becomes 0.9921875.
float SampleValue(std::uint8_t sample) {
  return (static_cast<float>(sample) - kEightBitScale) / kEightBitScale;
}

}  // namespace

bool LoadVoiceReference(const VoiceItem& item, VoiceReference& reference, std::string& error) {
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
    // raw_bytes stays empty on this path. MakeRateVoice does not need it, since ConversionAt
    // returns settings whenever the item has a conversion.
    reference.samples = std::move(signal.samples);
    reference.rate_hz = signal.info.rate_hz;
    return true;
  }
  if (!ReadVoiceSamples(item.path, reference.raw_bytes, error))
    return false;
  // The rate the file says, as the voice script carries it.
  reference.rate_hz = static_cast<int>(std::min<std::uint32_t>(item.sample_rate, 1u << 30));
  // The cap at 2^30 above keeps a huge unsigned rate from turning negative as an int, so what is
  // caught here is a rate of 0.
  if (reference.rate_hz <= 0) {
    error = "<" + item.path + "> has no sample rate";
    return false;
  }
  reference.from_raw_wave = true;
  reference.samples.resize(reference.raw_bytes.size());
  std::transform(reference.raw_bytes.begin(), reference.raw_bytes.end(), reference.samples.begin(),
                 SampleValue);
  return true;
}

std::optional<audioconv::Settings> ConversionAt(const VoiceItem& item, int rate_hz) {
  if (item.conversion) {
    audioconv::Settings settings = *item.conversion;
    settings.rate_hz = rate_hz;
    return settings;
  }
  // No settings means that the item's own bytes are the voice: a WAV at 11025 Hz is left alone at
  // 11025 Hz and converted at 8000 Hz.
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
  audioconv::MemoryConversion converted = audioconv::ConvertToMemory(item.path, *settings);
  if (!converted.report.Ok()) {
    error = converted.report.message;
    return false;
  }
  voice.samples = std::move(converted.samples);
  // Decibels to an amplitude factor: 6 dB gives about 1.995, -20 dB gives 0.1. QualityDb scales
  // the reference by it, so the changed level does not count as noise.
  voice.gain = std::pow(10.0, converted.report.gain_db / 20.0);
  return true;
}

bool QualityDb(const VoiceReference& reference, std::span<const std::uint8_t> played,
               std::size_t voice_samples, double played_rate_hz, double gain, double& q_db,
               std::string& error) {
  // Leaves out the codec's padding after the voice, and stays inside `played` when the chip gives
  // fewer samples than the voice has.
  const std::size_t count = std::min(voice_samples, played.size());
  std::vector<float> heard(count);
  std::transform(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(count), heard.begin(),
                 SampleValue);
  std::vector<float> back;
  // Equal rates bypass the resampler, which would add small errors of its own. An empty signal
  // bypasses it too and then counts as silence, which gives 0 dB against a source that is not
  // silent.
  if (played_rate_hz == static_cast<double>(reference.rate_hz)) {
    back = std::move(heard);
  } else if (!heard.empty() &&
             !audioconv::ResampleSignal(heard, played_rate_hz, reference.rate_hz, back, error)) {
    return false;
  }
  double signal = 0.0;
  double noise = 0.0;
  for (std::size_t i = 0; i < reference.samples.size(); ++i) {
    const double wanted = gain * reference.samples[i];
    // What the chip stops playing early counts as silence.
    const double got = i < back.size() ? back[i] : 0.0;
    signal += wanted * wanted;
    noise += (got - wanted) * (got - wanted);
  }
  if (signal <= 0.0 || noise <= 0.0) {
    // Nothing to lose, or nothing lost.
    q_db = kQualityCeilingDb;
    return true;
  }
  // A signal sum of 1.0 against a noise sum of 0.001 gives 30 dB. Noise stronger than the signal
  // gives a negative Q; there is no lower bound.
  q_db = std::min(kQualityCeilingDb, 10.0 * std::log10(signal / noise));
  return true;
}

bool MeasureVoiceQuality(const VoiceProject& project, const VoiceReference& reference,
                         const RateVoice& voice, int rate_hz, VoiceKind kind, double& q_db,
                         std::string& error) {
  // A bare item carries the kind to ChipEncodingOf, so a voice can be measured as a type other
  // than its present one.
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
  return QualityDb(reference, chip.samples, voice.samples.size(), chip.playback_rate_hz, voice.gain,
                   q_db, error);
}

bool ItemQualityDb(const VoiceProject& project, const VoiceItem& item, double& q_db,
                   std::string& error) {
  VoiceReference reference;
  RateVoice voice;
  const int rate = item.conversion ? item.conversion->rate_hz : static_cast<int>(item.sample_rate);
  return LoadVoiceReference(item, reference, error) &&
         MakeRateVoice(item, reference, rate, voice, error) &&
         MeasureVoiceQuality(project, reference, voice, rate, item.kind, q_db, error);
}

}  // namespace workbench
