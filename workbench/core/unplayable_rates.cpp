/*
 * Finds the voices whose sample rate the chip cannot play, words the refusal, and builds a project
 * in which they are converted. What FindUnplayableVoices returns feeds both the text and the
 * conversion. It refers to items by position, so the item list must not be reordered or shortened
 * in between.
 */
#include "core/unplayable_rates.h"

#include "chipdecode/chip_rates.h"
#include "core/converted_voice.h"

namespace workbench {

std::vector<UnplayableVoice> FindUnplayableVoices(const VoiceProject& project) {
  std::vector<UnplayableVoice> found;
  for (std::size_t index = 0; index < project.Items().size(); ++index) {
    const VoiceItem& item = project.Item(index);
    if (item.IsMute() || chipdecode::ChipPlaysRate(item.sample_rate))
      continue;
    // The search is confined to the converter's own range of rates; if it yields none, the lowest
    // rate of that range is offered.
    const int nearest = chipdecode::NearestExactChipRate(item.sample_rate, audioconv::kMinRateHz,
                                                         audioconv::kMaxRateHz)
                            .value_or(audioconv::kMinRateHz);
    found.push_back({index, item.sample_rate, nearest});
  }
  return found;
}

std::string UnplayableVoicesText(const VoiceProject& project,
                                 const std::vector<UnplayableVoice>& voices) {
  const chipdecode::RateRange plays = chipdecode::PlayableRates();
  std::string text;
  for (const UnplayableVoice& voice : voices) {
    const VoiceItem& item = project.Item(voice.index);
    if (!text.empty())
      text += "\n";
    text += "Voice \"" + item.name + "\" (" + ItemIdText(item.id) + ") is " +
            std::to_string(voice.rate_hz) + " Hz, a rate the chip cannot play (it plays " +
            std::to_string(plays.low_hz) + " to " + std::to_string(plays.high_hz) +
            " Hz); converted it would be " + std::to_string(voice.convert_to_hz) + " Hz.";
  }
  return text;
}

std::string ConvertRatesQuestion(std::size_t voices) {
  return std::string("Convert ") + (voices == 1 ? "it to that rate" : "them to those rates") +
         " (one undo step) and compile?";
}

std::optional<VoiceProject> ConvertToChipRates(const VoiceProject& project,
                                               const std::vector<UnplayableVoice>& voices,
                                               std::string& error) {
  // The work is done on a copy, so a failure at a later voice drops the earlier conversions and
  // leaves the caller's project untouched.
  VoiceProject converted = project;
  for (const UnplayableVoice& voice : voices) {
    VoiceItem& item = converted.MutableItem(voice.index);
    // An item that is already converted keeps its other settings; only the rate is replaced.
    audioconv::Settings settings = item.conversion.value_or(DefaultConversion());
    settings.rate_hz = voice.convert_to_hz;
    VoiceItem made = item;
    // Overwritten on each pass, so error is empty after a successful conversion; an empty voices
    // list leaves it as the caller had it.
    error = FillConvertedItem(converted, item.path, settings, made);
    if (!error.empty())
      return std::nullopt;
    // The list keeps the name the user sees.
    made.name = item.name;
    item = std::move(made);
  }
  return converted;
}

}  // namespace workbench
