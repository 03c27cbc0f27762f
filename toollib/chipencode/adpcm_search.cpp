#include "chipencode/adpcm_search.h"

#include <algorithm>
#include <bit>

#include "chipencode/adpcm_shaping.h"
#include "chipencode/encoders.h"

namespace chipencode {
namespace {

constexpr int kLevels = 4;  // steps 1, 2, 4, 8
constexpr int kCodes = 16;

struct Transition {
  int change;  // added to the predicted value before the limits
  uint8_t next_level;
};

// What each code does from each step, taken from the decoder itself so that the search can
// never drift from it. From 128 no change reaches a limit (at most 8 * 7 + 4).
constexpr std::array<std::array<Transition, kCodes>, kLevels> MakeTransitions() {
  std::array<std::array<Transition, kCodes>, kLevels> table{};
  for (int level = 0; level < kLevels; ++level) {
    for (int code = 0; code < kCodes; ++code) {
      AdpcmDecoder decoder;
      decoder.step = 1 << level;
      int decoded = decoder.Decode(static_cast<uint8_t>(code));
      table[level][code] = {
          decoded - 128,
          static_cast<uint8_t>(std::countr_zero(static_cast<unsigned>(decoder.step)))};
    }
  }
  return table;
}
constexpr auto kTransitions = MakeTransitions();

// The codes worth trying from a state of step level `level` when the sample lies `difference`
// above the predicted value: per sign and per step change (halve, keep, double) the code that
// lands nearest the sample, and on the sample's side also its neighbours. The other codes land
// farther from the sample with the same next step; trying them as well gained nothing
// measurable on speech and halved the speed.
constexpr uint16_t ChooseCodes(int level, int difference) {
  uint16_t wanted = 0;
  constexpr int kClasses[3][2] = {{0, 0}, {1, 4}, {5, 7}};
  for (int sign = 0; sign < 2; ++sign) {
    for (const auto& range : kClasses) {
      int best = -1;
      int best_distance = 1 << 20;
      for (int magnitude = range[0]; magnitude <= range[1]; ++magnitude) {
        int code = magnitude | (sign ? 8 : 0);
        int distance = kTransitions[level][code].change - difference;
        distance = distance < 0 ? -distance : distance;
        if (distance < best_distance) {
          best_distance = distance;
          best = magnitude;
        }
      }
      wanted |= static_cast<uint16_t>(1 << (best | (sign ? 8 : 0)));
      bool sample_side = (difference < 0) == (sign == 1);
      if (sample_side) {
        if (best > range[0])
          wanted |= static_cast<uint16_t>(1 << ((best - 1) | (sign ? 8 : 0)));
        if (best < range[1])
          wanted |= static_cast<uint16_t>(1 << ((best + 1) | (sign ? 8 : 0)));
      }
    }
  }
  return wanted;
}

// The code sets as bit masks, by step level and difference + 255.
using CodeChoices = std::array<std::array<uint16_t, 511>, kLevels>;
constexpr CodeChoices MakeChoices() {
  CodeChoices choices{};
  for (int level = 0; level < kLevels; ++level) {
    for (int difference = -255; difference <= 255; ++difference)
      choices[level][difference + 255] = ChooseCodes(level, difference);
  }
  return choices;
}
constexpr CodeChoices kChoices = MakeChoices();

constexpr int LimitPredicted(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

}  // namespace

AdpcmSearchEncoder::AdpcmSearchEncoder(int states)
    : states_(std::clamp(states, kMinSearchStates, kMaxSearchStates)) {
  for (int level = 0; level < kLevels; ++level)
    kept_per_level_[level] = states_ / kLevels + (level < states_ % kLevels ? 1 : 0);
  beam_.reserve(static_cast<size_t>(states_));
  next_beam_.reserve(static_cast<size_t>(states_));
  for (auto& touched : touched_)
    touched.reserve(256);
  ranked_.reserve(1024);
  trace_.resize(static_cast<size_t>(kBlockSamples) * static_cast<size_t>(states_));
  block_codes_.resize(kBlockSamples);
  Restart(128, 0);
}

void AdpcmSearchEncoder::Restart(uint8_t predicted, uint8_t level) {
  beam_.assign(1, {0, predicted, level});
  block_fill_ = 0;
}

void AdpcmSearchEncoder::Encode(std::span<const uint8_t> samples, std::vector<uint8_t>& codes) {
  for (uint8_t sample : samples) {
    Step(sample);
    if (block_fill_ == kBlockSamples)
      Commit(codes);
  }
}

void AdpcmSearchEncoder::Finish(std::vector<uint8_t>& codes) { Commit(codes); }

void AdpcmSearchEncoder::Step(int sample) {
  if (++generation_ == 0) {
    for (Candidate& candidate : candidates_)
      candidate.stamp = 0;
    generation_ = 1;
  }
  for (auto& touched : touched_)
    touched.clear();

  // The promising codes from every kept state; per reached state only the cheapest way in
  // survives (the first one on equal cost).
  for (size_t parent = 0; parent < beam_.size(); ++parent) {
    const Slot& slot = beam_[parent];
    const auto& row = kTransitions[slot.level];
    unsigned codes = kChoices[slot.level][sample - slot.predicted + 255];
    for (; codes != 0; codes &= codes - 1) {
      int code = std::countr_zero(codes);
      int predicted = LimitPredicted(slot.predicted + row[code].change);
      int error = sample - predicted;
      uint32_t cost = slot.cost + static_cast<uint32_t>(error * error);
      int level = row[code].next_level;
      Candidate& candidate = candidates_[static_cast<size_t>(level << 8 | predicted)];
      auto origin = static_cast<uint16_t>(parent << 4 | static_cast<size_t>(code));
      if (candidate.stamp != generation_) {
        candidate = {cost, generation_, origin};
        touched_[level].push_back(static_cast<uint16_t>(level << 8 | predicted));
      } else if (cost < candidate.cost) {
        candidate.cost = cost;
        candidate.origin = origin;
      }
    }
  }

  next_beam_.clear();
  trace_row_ = &trace_[static_cast<size_t>(block_fill_) * static_cast<size_t>(states_)];
  for (int level = 0; level < kLevels; ++level)
    SelectLevel(level);
  beam_.swap(next_beam_);
  ++block_fill_;
}

// Keeps the cheapest reached states of one step level, in the order of cost and then key, so
// that the result depends on nothing but the costs (no library's selection algorithm can
// change it).
void AdpcmSearchEncoder::SelectLevel(int level) {
  const auto& touched = touched_[level];
  auto wanted = static_cast<size_t>(kept_per_level_[level]);
  // Cost above the key: one comparison orders by cost, then by key.
  ranked_.clear();
  if (wanted == 0)
    return;
  for (uint16_t key : touched)
    ranked_.push_back(static_cast<uint64_t>(candidates_[key].cost) << 10 | key);
  if (ranked_.size() > wanted && wanted <= 16) {
    // Insertion into a short sorted list: most candidates lose at the first comparison.
    size_t kept = 0;
    for (uint64_t rank : ranked_) {
      if (kept == wanted) {
        if (rank >= ranked_[kept - 1])
          continue;
        --kept;
      }
      size_t at = kept;
      for (; at > 0 && rank < ranked_[at - 1]; --at)
        ranked_[at] = ranked_[at - 1];
      ranked_[at] = rank;
      ++kept;
    }
    ranked_.resize(kept);
  } else if (ranked_.size() > wanted) {
    auto end = ranked_.begin() + static_cast<std::ptrdiff_t>(wanted);
    std::nth_element(ranked_.begin(), end, ranked_.end());
    ranked_.resize(wanted);
  }
  std::sort(ranked_.begin(), ranked_.end());
  for (uint64_t rank : ranked_) {
    auto key = static_cast<uint16_t>(rank & 0x3FF);
    trace_row_[next_beam_.size()] = candidates_[key].origin;
    next_beam_.push_back(
        {candidates_[key].cost, static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8)});
  }
}

void AdpcmSearchEncoder::Commit(std::vector<uint8_t>& codes) {
  if (block_fill_ == 0)
    return;
  size_t best = 0;
  for (size_t slot = 1; slot < beam_.size(); ++slot) {
    if (beam_[slot].cost < beam_[best].cost)
      best = slot;
  }
  size_t slot = best;
  for (int sample = block_fill_ - 1; sample >= 0; --sample) {
    uint16_t origin = trace_[static_cast<size_t>(sample) * static_cast<size_t>(states_) + slot];
    block_codes_[static_cast<size_t>(sample)] = static_cast<uint8_t>(origin & 0x0F);
    slot = origin >> 4;
  }
  codes.insert(codes.end(), block_codes_.begin(), block_codes_.begin() + block_fill_);
  committed_error_ += beam_[best].cost;
  // The next block goes on from the chosen state alone.
  Restart(beam_[best].predicted, beam_[best].level);
}

uint64_t AdpcmSquaredError(std::span<const uint8_t> samples, std::span<const uint8_t> codes) {
  AdpcmDecoder decoder;
  uint64_t total = 0;
  size_t count = std::min(samples.size(), codes.size());
  for (size_t i = 0; i < count; ++i) {
    int error = samples[i] - decoder.Decode(codes[i]);
    total += static_cast<uint64_t>(error * error);
  }
  return total;
}

std::vector<uint8_t> EncodeAdpcmCodes(std::span<const uint8_t> samples, int search_states,
                                      int32_t rate_hz) {
  std::vector<uint8_t> standard;
  standard.reserve(samples.size());
  AdpcmEncoder encoder;
  for (uint8_t sample : samples)
    standard.push_back(encoder.Encode(sample));
  if (search_states == 0)
    return standard;
  if (ShapingHelpsAt(rate_hz)) {
    const SpectralWeighting weighting(samples, rate_hz);
    std::vector<uint8_t> shaped = ShapedSearchCodes(samples, search_states, weighting);
    if (WeightedSquaredError(samples, shaped, weighting) >
        WeightedSquaredError(samples, standard, weighting))
      return standard;
    return shaped;
  }
  std::vector<uint8_t> searched;
  searched.reserve(samples.size());
  AdpcmSearchEncoder search(search_states);
  search.Encode(samples, searched);
  search.Finish(searched);
  if (AdpcmSquaredError(samples, searched) > AdpcmSquaredError(samples, standard))
    return standard;
  return searched;
}

}  // namespace chipencode
