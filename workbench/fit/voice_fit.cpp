/*
 * Measures what each voice would cost and how good it would sound at other rates and types, then
 * picks one choice per voice so that the whole fits a device. MeasureFitCandidates builds the
 * candidate lists, taking scores from the cache where they still match the source; SolveForDevice
 * chooses among them, and ApplyFit writes a choice into a copy of the project. A solution's chosen
 * list runs parallel to the voices list, and each voice points back to its item by index. The
 * voices and the project's items must therefore keep their order from measuring to applying.
 */
#include "fit/voice_fit.h"

#include <algorithm>
#include <map>
#include <optional>

#include "audioconv/audio_conversion.h"
#include "chipdecode/chip_rates.h"
#include "chipencode/adpcm_shaping.h"
#include "chipsound/chip_render.h"
#include "core/converted_voice.h"
#include "core/unplayed_items.h"
#include "fit/voice_quality.h"
#include "kitformat/compiled_section_layout.h"

namespace workbench {
namespace {

// Held as int because the measures are keyed by a pair of ints, rate and type.
constexpr int kKinds[] = {static_cast<int>(VoiceKind::kRaw),
                          static_cast<int>(VoiceKind::kCompressed)};

// A wave's unsigned rate is capped at 2^30 so that the cast stays positive: a header rate of
// 4000000000 gives 1073741824, not a negative number.
int CurrentRate(const VoiceItem& item) {
  if (item.conversion)
    return item.conversion->rate_hz;
  return static_cast<int>(std::min<std::uint32_t>(item.sample_rate, 1u << 30));
}

// Every input of an item's measures but the rate and type: the source's content, how it is
// read (as a WAV file at its rate, or converted with its settings) and how the chip encodes.
std::string IdentityOf(const VoiceProject& project, const VoiceItem& item,
                       const std::string& content_key) {
  std::string identity = "fit quality 2;" + content_key + ";";
  identity += item.conversion ? "convert " + ConversionSettingsText(*item.conversion)
                              : "wave " + std::to_string(item.sample_rate);
  identity += ";" + std::string(project.CompressionText());
  // The encoder and its search revision enter the text for compression 0 alone, so changing the
  // encoder under another compression leaves the stored measures usable.
  if (project.CompressionIndex() == 0)
    identity += ";" + std::string(AdpcmEncoderText(project.AdpcmEncoderIndex())) + " " +
                std::to_string(chipencode::kSearchRevision);
  return identity;
}

// Whether cached measures can be those of `item`'s source as it is now: its rate and length as
// its header gives them (a trimmed source at most as long), and every voice as long as the
// conversion at that rate makes it. The cache folder may hold what anyone wrote there.
bool MeasuresAgreeWithSource(const VoiceItem& item, const VoiceMeasures& measures) {
  const audioconv::Probe probe = audioconv::ProbeSource(item.path);
  if (probe.failure != audioconv::Failure::kNone || measures.reference_samples <= 0)
    return false;
  const std::int64_t frames = probe.info.frames;
  const bool trimmed = item.conversion && item.conversion->trim_db;
  if (trimmed ? measures.reference_samples > frames : measures.reference_samples != frames)
    return false;
  // An item without a conversion is read at its own rate, so that rate, not the probed one, is
  // what the measures must carry.
  const int source_rate = item.conversion ? probe.info.rate_hz : CurrentRate(item);
  if (measures.reference_rate_hz != source_rate)
    return false;
  const audioconv::SourceInfo reference{
      measures.reference_rate_hz, 1, measures.reference_samples, {}};
  for (const auto& [key, value] : measures.measures) {
    const int rate = key.first;
    // At the reference's own rate nothing is converted and the length must match exactly; at
    // another rate the converter's own count is the expected one. The settings there carry no trim
    // from the item, because reference_samples is already the trimmed length.
    std::optional<std::int64_t> samples = measures.reference_samples;
    if (rate != measures.reference_rate_hz) {
      audioconv::Settings settings;
      settings.rate_hz = rate;
      samples = audioconv::ConvertedSampleCount(reference, settings);
    }
    // A rate for which the converter gives no count also rejects the whole entry.
    if (!samples || *samples != static_cast<std::int64_t>(value.second))
      return false;
  }
  return true;
}

// Measures what `voice` lacks, reading and converting the source only when needed.
class ItemMeasurer {
 public:
  // Keeps references to all three arguments, so they must outlive the measurer; results go
  // straight into the caller's measures.
  ItemMeasurer(const VoiceProject& project, const VoiceItem& item, VoiceMeasures& measures)
      : project_(project), item_(item), measures_(measures) {}

  // Loads the source at most once. A failed load leaves loaded_ false, so a later call tries
  // again. On success the length and rate just read replace those in measures.
  bool EnsureReference(std::string& error) {
    if (loaded_)
      return true;
    if (!LoadVoiceReference(item_, reference_, error))
      return false;
    loaded_ = true;
    measures_.reference_samples = static_cast<std::int64_t>(reference_.samples.size());
    measures_.reference_rate_hz = reference_.rate_hz;
    return true;
  }

  bool Measure(int rate, int kind, std::string& error) {
    if (!EnsureReference(error))
      return false;
    // Both types of a rate share one converted voice: raw and compressed at 8000 Hz convert the
    // source once and are scored separately.
    auto voice = voices_.find(rate);
    if (voice == voices_.end()) {
      RateVoice made;
      if (!MakeRateVoice(item_, reference_, rate, made, error))
        return false;
      voice = voices_.emplace(rate, std::move(made)).first;
    }
    double q = 0.0;
    if (!MeasureVoiceQuality(project_, reference_, voice->second, rate,
                             static_cast<VoiceKind>(kind), q, error))
      return false;
    // The length is stored beside the score because it later gives the size in the chip and lets
    // MeasuresAgreeWithSource check a cached entry.
    measures_.measures[{rate, kind}] = {q,
                                        static_cast<std::uint32_t>(voice->second.samples.size())};
    return true;
  }

 private:
  const VoiceProject& project_;
  const VoiceItem& item_;
  VoiceMeasures& measures_;
  VoiceReference reference_;
  bool loaded_ = false;
  std::map<int, RateVoice> voices_;
};

// The exact chip rates the converter makes, up to the source's rate; the lowest of them for a
// source below it.
std::vector<int> OfferedRates(int source_rate_hz) {
  std::vector<int> rates = chipdecode::ExactChipRates(audioconv::kMinRateHz, audioconv::kMaxRateHz);
  // upper_bound needs ascending rates and keeps one equal to the source's. With 4000, 5000, 6250
  // and 8000, a source of 6000 keeps 4000 and 5000, one of 8000 keeps all four, and one of 3000
  // keeps just 4000.
  const auto above = std::upper_bound(rates.begin(), rates.end(), source_rate_hz);
  rates.erase(above == rates.begin() ? above + 1 : above, rates.end());
  return rates;
}

// What the solver may choose for a voice: a locked voice or one left as it is its one
// candidate, a voice that does not count its cheapest, else a candidate whose rate the chip
// plays.
bool Choosable(const VoiceCandidates& voice, std::size_t c) {
  // Tested before the rate, since a sole candidate must stay choosable even when the chip does not
  // play its rate; otherwise the solver would get a voice with no options.
  if (voice.locked || !voice.unmeasured.empty())
    return true;
  if (!voice.played)
    return c == voice.Cheapest();
  return voice.candidates[c].plays;
}

// The solver's options of the candidates (only the choosable ones, or all), with the candidate
// of each option.
struct SolverOptions {
  std::vector<FitVoice> voices;
  // candidates[v][o] is the candidate behind option o of voice v. If candidate 1 of three is left
  // out, the list is {0, 2}, and option 1 means candidate 2.
  std::vector<std::vector<std::size_t>> candidates;
};

SolverOptions OptionsOf(const std::vector<VoiceCandidates>& voices, bool choosable_only) {
  SolverOptions choosable;
  for (const VoiceCandidates& voice : voices) {
    FitVoice fit;
    // A voice that does not count has weight 0 and the highest quality in each option, so it can't
    // be what lowers the minimum, yet its bytes still take up budget.
    fit.weight = voice.Counts() ? voice.seconds : 0.0;
    std::vector<std::size_t>& which = choosable.candidates.emplace_back();
    for (std::size_t c = 0; c < voice.candidates.size(); ++c) {
      if (choosable_only && !Choosable(voice, c))
        continue;
      fit.options.push_back(
          {voice.candidates[c].bytes, voice.Counts() ? voice.candidates[c].q : kHighestQuality});
      which.push_back(c);
    }
    choosable.voices.push_back(std::move(fit));
  }
  return choosable;
}

// A null progress means the work can't be cancelled. The flag in stats lets the caller tell a
// cancel from another failure without reading the error text.
bool Cancelled(const FitProgress* progress, FitMeasureStats* stats, std::string& error) {
  if (progress == nullptr || !progress->stop.stop_requested())
    return false;
  error = "the fit was cancelled";
  if (stats != nullptr)
    stats->cancelled = true;
  return true;
}

// The item's present setting alone, as the gauge counts it: for a voice that cannot be measured.
VoiceCandidates AsItIs(const VoiceItem& item, std::size_t index, std::string reason) {
  // The caller must set locked and played afterwards. The reason must not be empty, because a
  // non-empty unmeasured is what makes Choosable accept this candidate whatever its rate.
  VoiceCandidates voice;
  voice.item_index = index;
  voice.unmeasured = std::move(reason);
  FitCandidate candidate;
  candidate.rate_hz = CurrentRate(item);
  candidate.kind = item.kind;
  candidate.samples = item.conversion ? item.converted_samples : 0;
  // The size is taken from the item as it stands, not worked out from samples, which is 0 here for
  // an item without a conversion.
  candidate.bytes = item.size;
  candidate.q = kHighestQuality;
  candidate.plays = chipdecode::ChipPlaysRate(candidate.rate_hz);
  voice.candidates.push_back(candidate);
  return voice;
}

// The rate and type pairs the fit considers for an item, its present setting first.
std::vector<std::pair<int, int>> WantedChoices(const VoiceItem& item, const VoiceCandidates& voice,
                                               int reference_rate_hz) {
  const int current_rate = CurrentRate(item);
  const int current_kind = static_cast<int>(item.kind);
  // MeasureItem adds candidates in this order and does not set the voice's current index, so the
  // present setting must stay in front for that index to keep its meaning.
  std::vector<std::pair<int, int>> wanted{{current_rate, current_kind}};
  if (voice.locked)
    return wanted;
  const std::vector<int> rates = OfferedRates(reference_rate_hz);
  // A voice that is not played needs no comparison of qualities, so at most two pairs are measured
  // for it.
  if (!voice.played) {
    // Its cheapest choice: compressed at the lowest rate.
    const int lowest = rates.empty() ? current_rate : rates.front();
    const int compressed = static_cast<int>(VoiceKind::kCompressed);
    // Skipped when the present setting already is that choice, so that no pair appears twice.
    if (lowest != current_rate || compressed != current_kind)
      wanted.emplace_back(lowest, compressed);
    return wanted;
  }
  // The present rate gets its other type here and is skipped in the loop below. For an item at
  // 8000 Hz raw with offered rates 4000, 5000, 6250 and 8000, this makes 2 pairs and the loop 6,
  // so 8 in all.
  if (chipdecode::ChipPlaysRate(current_rate))
    wanted.emplace_back(current_rate, kKinds[0] == current_kind ? kKinds[1] : kKinds[0]);
  for (int rate : rates)
    for (int kind : kKinds)
      if (rate != current_rate)
        wanted.emplace_back(rate, kind);
  return wanted;
}

// One item's candidates; nullopt with the reason when its source cannot be measured.
std::optional<VoiceCandidates> MeasureItem(const VoiceProject& project, const VoiceItem& item,
                                           std::size_t index, bool locked, bool played,
                                           const QualityCache* cache, FitMeasureStats* stats,
                                           const FitProgress* progress, std::string& error) {
  // The key is made with the default conversion, not the item's own; IdentityOf adds the item's
  // settings itself.
  const std::string content_key = ConversionKey(item.path, DefaultConversion());
  if (content_key.empty()) {
    error = "<" + item.path + "> cannot be read";
    return std::nullopt;
  }
  const std::string identity = IdentityOf(project, item, content_key);
  VoiceMeasures measures;
  if (cache != nullptr) {
    std::optional<VoiceMeasures> cached = cache->Load(identity);
    // A rejected entry leaves measures empty, so the source is loaded and each wanted pair is
    // measured anew.
    if (cached && MeasuresAgreeWithSource(item, *cached))
      measures = std::move(*cached);
  }
  // Taken before any measuring, so that the store at the end happens just when something was
  // added.
  const std::size_t cached_count = measures.measures.size();
  ItemMeasurer measurer(project, item, measures);
  // With a usable cache entry the source is not loaded here, but only once a wanted pair is
  // missing. Past this point the rate is above 0, which the division below needs.
  if (measures.reference_rate_hz <= 0 && !measurer.EnsureReference(error))
    return std::nullopt;

  VoiceCandidates voice;
  voice.item_index = index;
  // Both flags must be set before WantedChoices, which reads them to shorten its list.
  voice.locked = locked;
  voice.played = played;
  // Length over rate, for example 12800 samples at 16000 Hz give 0.8 seconds; this becomes the
  // voice's weight in the solver.
  voice.seconds = static_cast<double>(measures.reference_samples) / measures.reference_rate_hz;
  for (const auto& [rate, kind] : WantedChoices(item, voice, measures.reference_rate_hz)) {
    auto found = measures.measures.find({rate, kind});
    if (found == measures.measures.end()) {
      // A long voice has many choices: a cancel waits for one of them at most.
      if (Cancelled(progress, stats, error) || !measurer.Measure(rate, kind, error))
        return std::nullopt;
      found = measures.measures.find({rate, kind});
      if (stats != nullptr)
        ++stats->measured;
    } else if (stats != nullptr) {
      ++stats->cached;
    }
    FitCandidate candidate;
    candidate.rate_hz = rate;
    candidate.kind = static_cast<VoiceKind>(kind);
    candidate.samples = found->second.second;
    candidate.q = found->second.first;
    candidate.bytes = project.SizeInChip(candidate.kind, candidate.samples);
    candidate.plays = chipdecode::ChipPlaysRate(rate);
    voice.candidates.push_back(candidate);
  }
  // Reached only when each wanted pair has a score, so an item cut short by a cancel or a failed
  // measure stores nothing.
  if (cache != nullptr && measures.measures.size() != cached_count)
    cache->Store(identity, measures);
  return voice;
}

}  // namespace

// Looks at playable candidates only, and on equal sizes keeps the earlier one: with 300 bytes
// unplayable, then 400 and 400 playable, the result is 1. When none is playable it falls back to
// the present setting.
std::size_t VoiceCandidates::Cheapest() const {
  std::optional<std::size_t> cheapest;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (candidates[c].plays && (!cheapest || candidates[c].bytes < candidates[*cheapest].bytes))
      cheapest = c;
  }
  return cheapest.value_or(current);
}

// Returns false only on a cancel, and voices then holds just the items finished so far. A source
// that can't be measured does not stop the run; its item goes in with its present setting as the
// one candidate.
bool MeasureFitCandidates(const VoiceProject& project, const std::set<ItemId>& locked_ids,
                          const QualityCache* cache, std::vector<VoiceCandidates>& voices,
                          std::string& error, FitMeasureStats* stats, const FitProgress* progress) {
  voices.clear();
  const std::vector<ItemId> unplayed_ids = FindUnplayedItems(project).items;
  const std::set<ItemId> unplayed(unplayed_ids.begin(), unplayed_ids.end());
  // Mutes are left out of the total as they are out of voices, so the last progress call reports
  // total of total.
  const std::size_t total =
      static_cast<std::size_t>(std::count_if(project.Items().begin(), project.Items().end(),
                                             [](const VoiceItem& item) { return !item.IsMute(); }));
  for (std::size_t index = 0; index < project.Items().size(); ++index) {
    const VoiceItem& item = project.Item(index);
    if (item.IsMute())
      continue;
    if (Cancelled(progress, stats, error))
      return false;
    std::optional<VoiceCandidates> measured =
        MeasureItem(project, item, index, locked_ids.contains(item.id), !unplayed.contains(item.id),
                    cache, stats, progress, error);
    if (!measured) {
      // MeasureItem returns nullopt both for a cancel and for a bad source, so the stop is asked
      // for again before the item is taken as unmeasurable.
      if (Cancelled(progress, stats, error))
        return false;
      measured = AsItIs(item, index, error);
      measured->locked = locked_ids.contains(item.id);
      measured->played = !unplayed.contains(item.id);
      // The text now lives in the voice's unmeasured, and a successful run must not leave it in
      // error.
      error.clear();
    }
    voices.push_back(std::move(*measured));
    if (progress != nullptr && progress->on_voice)
      progress->on_voice(voices.size(), total);
  }
  return true;
}

// The part of the memory use that no choice of rate or type changes: with 100000 bytes in use and
// items of 30000 and 20000, it is 50000.
std::int64_t FixedUsage(const VoiceProject& project, const std::string& offset_text) {
  std::int64_t voices = 0;
  for (const VoiceItem& item : project.Items())
    voices += item.size;
  return MemoryUsage(project, offset_text) - voices;
}

// Negative when the fixed part alone is more than the device can take; no set of voices then fits.
std::int64_t VoiceBudget(const VoiceProject& project, const std::string& offset_text,
                         std::int64_t device_size) {
  return kitformat::LargestFittingUsage(device_size) - FixedUsage(project, offset_text);
}

// Passes every candidate, so that an option's number equals its candidate's number. Solutions
// evaluated on this list can index candidates directly, which LimitingVoice and ApplyFit rely on.
std::vector<FitVoice> SolverVoices(const std::vector<VoiceCandidates>& voices) {
  return OptionsOf(voices, false).voices;
}

// The counting voice with the lowest chosen quality, the first one on a tie, or nullopt when no
// voice counts. The solution must hold candidate numbers, not the numbers of choosable options.
std::optional<std::size_t> LimitingVoice(const std::vector<VoiceCandidates>& voices,
                                         const FitSolution& solution) {
  std::optional<std::size_t> limiting;
  for (std::size_t v = 0; v < voices.size() && v < solution.chosen.size(); ++v) {
    if (!voices[v].Counts())
      continue;
    const double q = voices[v].candidates.at(solution.chosen[v]).q;
    if (!limiting || q < voices[*limiting].candidates.at(solution.chosen[*limiting]).q)
      limiting = v;
  }
  return limiting;
}

std::optional<FitSolution> BestUniformSetting(const std::vector<VoiceCandidates>& voices,
                                              std::int64_t budget) {
  // The settings every counting voice offers, by (rate, type); the others keep the one choice
  // the fit gives them.
  std::map<std::pair<int, VoiceKind>, std::vector<std::size_t>> settings;
  std::size_t counting = 0;
  for (const VoiceCandidates& voice : voices) {
    if (!voice.Counts())
      continue;
    for (std::size_t c = 0; c < voice.candidates.size(); ++c) {
      const FitCandidate& candidate = voice.candidates[c];
      if (!Choosable(voice, c))
        continue;
      std::vector<std::size_t>& chosen = settings[{candidate.rate_hz, candidate.kind}];
      // The list is as long as the count of earlier counting voices only if each of them offers
      // this setting and this voice has not added it yet. If voice 0 offers 8000 Hz but voice 1
      // does not, that list stays at 1 and takes nothing more from voice 2 on.
      if (chosen.size() == counting)
        chosen.push_back(c);
    }
    ++counting;
  }
  const std::vector<FitVoice> solver = SolverVoices(voices);
  std::optional<FitSolution> best;
  for (auto& [setting, counted] : settings) {
    // Too short a list means that some counting voice lacks the setting.
    if (counted.size() != counting)
      continue;
    std::vector<std::size_t> chosen;
    // v walks all voices while n walks the counting ones alone, since counted has no entries for
    // the others.
    for (std::size_t v = 0, n = 0; v < voices.size(); ++v)
      chosen.push_back(voices[v].Counts() ? counted[n++] : voices[v].Cheapest());
    FitSolution solution = EvaluateChoice(solver, chosen);
    if (solution.bytes > budget)
      continue;
    // The lowest quality decides first and the mean breaks ties. On a full tie the earlier setting
    // in map order stays, which puts lower rates first.
    if (!best || solution.min_q > best->min_q ||
        (solution.min_q == best->min_q && solution.mean_q > best->mean_q))
      best = std::move(solution);
  }
  return best;
}

std::string FitOutOfMemoryText(std::size_t voices) {
  return "the fit of " + std::to_string(voices) +
         " voices found too little free memory to search in; close other programs and try again";
}

// Solves over the choosable options, then turns the result back into candidate numbers. Without a
// solution, solution stays empty and usage is not set, while budget, cheapest_bytes and
// out_of_memory are still filled in to help tell why.
DeviceFit SolveForDevice(const VoiceProject& project, const std::vector<VoiceCandidates>& voices,
                         const std::string& offset_text, std::int64_t device_size) {
  DeviceFit fit;
  const SolverOptions choosable = OptionsOf(voices, true);
  fit.budget = VoiceBudget(project, offset_text, device_size);
  fit.cheapest_bytes = CheapestBytes(choosable.voices);
  fit.uniform = BestUniformSetting(voices, fit.budget);
  FitSolveStats stats;
  // The uniform setting already fits the budget, so its lowest quality is passed on to the solver;
  // without one, -1e300 stands in as a value below any real score.
  const std::optional<FitSolution> solved =
      SolveFit(choosable.voices, fit.budget, fit.uniform ? fit.uniform->min_q : -1e300, &stats);
  fit.out_of_memory = stats.out_of_memory;
  if (solved) {
    std::vector<std::size_t> chosen(voices.size());
    for (std::size_t v = 0; v < voices.size(); ++v)
      chosen[v] = choosable.candidates[v][solved->chosen[v]];
    // Evaluated again on the full list, because the solver's own numbers count only the choosable
    // options.
    fit.solution = EvaluateChoice(SolverVoices(voices), std::move(chosen));
  }
  if (fit.solution)
    fit.usage = FixedUsage(project, offset_text) + fit.solution->bytes;
  return fit;
}

// Makes no check against a budget, so the present setting may well be larger than the device.
FitSolution CurrentSetting(const std::vector<VoiceCandidates>& voices) {
  std::vector<std::size_t> chosen;
  for (const VoiceCandidates& voice : voices)
    chosen.push_back(voice.current);
  return EvaluateChoice(SolverVoices(voices), std::move(chosen));
}

// Changes a copy and leaves the given project as it was. Items that are not in voices, such as
// mutes, keep their values.
VoiceProject ApplyFit(const VoiceProject& project, const std::vector<VoiceCandidates>& voices,
                      const FitSolution& solution) {
  VoiceProject fitted = project;
  for (std::size_t v = 0; v < voices.size() && v < solution.chosen.size(); ++v) {
    const FitCandidate& chosen = voices[v].candidates.at(solution.chosen[v]);
    // Mutes make the positions differ: for a voice, a mute and a voice, voices[1] belongs to item
    // 2.
    VoiceItem& item = fitted.MutableItem(voices[v].item_index);
    item.kind = chosen.kind;
    // A plain wave item gets a conversion only when its rate changes; a change of type alone
    // leaves it without one.
    if (!item.conversion && static_cast<std::uint32_t>(chosen.rate_hz) != item.sample_rate)
      item.conversion = DefaultConversion();
    if (item.conversion) {
      item.conversion->rate_hz = chosen.rate_hz;
      item.converted_samples = chosen.samples;
    }
    item.sample_rate = static_cast<std::uint32_t>(chosen.rate_hz);
    // The size comes from the candidate that the solver added up, so the items' total agrees with
    // solution.bytes.
    item.size = chosen.bytes;
  }
  return fitted;
}

}  // namespace workbench
