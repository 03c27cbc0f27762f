/*
 * Measures ADPCM coding error through a pole-zero filter that follows the signal, and searches for
 * 4-bit codes that keep the filtered squared error low. SpectralWeighting derives one zero set and
 * one pole set per hop by linear prediction. WeightingHistory holds the filter's past inputs and
 * outputs: Past gives their share of the next output, and Push must follow once that output is
 * known. ShapedSearch carries a decoder and a history in each beam slot and commits codes block by
 * block.
 */
#include "chipencode/adpcm_shaping.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "chipencode/adpcm_search.h"
#include "chipencode/encoders.h"

namespace chipencode {
namespace {

using Coefficients = SpectralWeighting::Coefficients;

constexpr int kMinRateHz = 1000;
constexpr int kMaxRateHz = 1 << 20;
constexpr size_t kBlockSamples = AdpcmSearchEncoder::kBlockSamples;

// Levinson-Durbin on the autocorrelation `r`; stops at an order whose reflection would make
// the filter unstable, so A(z) is always minimum phase.
std::array<double, kShapingOrder + 1> Levinson(const std::array<double, kShapingOrder + 1>& r) {
  // Raises the predictor order one step at a time. With r[0] = 1 and r[1] = 0.5 the first
  // reflection is -0.5, so a[1] = -0.5 and the remaining error is 0.75. r[0] must be positive,
  // being the first divisor.
  std::array<double, kShapingOrder + 1> a{};
  a[0] = 1.0;
  double error = r[0];
  for (size_t i = 1; i <= kShapingOrder; ++i) {
    double acc = r[i];
    for (size_t j = 1; j < i; ++j)
      acc += a[j] * r[i - j];
    const double k = -acc / error;
    // Written as a negation so that NaN also stops the loop. The orders accepted so far stay in a,
    // and the higher coefficients stay 0.
    if (!(std::abs(k) < 1.0))
      break;
    std::array<double, kShapingOrder + 1> next = a;
    for (size_t j = 1; j < i; ++j)
      next[j] = a[j] + k * a[i - j];
    next[i] = k;
    a = next;
    error *= 1.0 - k * k;
  }
  return a;
}

// Scales a[k] by gamma^k, giving A(z / gamma); a gamma below 1 draws the roots toward the origin.
// With gamma 0.5, a[1] is halved and a[2] quartered, while c[0] stays 1, which Past relies on.
Coefficients Bandwidth(const std::array<double, kShapingOrder + 1>& a, float gamma) {
  Coefficients c{};
  double power = 1.0;
  for (size_t k = 0; k <= kShapingOrder; ++k) {
    c[k] = static_cast<float>(a[k] * power);
    power *= gamma;
  }
  return c;
}

}  // namespace

bool ShapingHelpsAt(int32_t rate_hz) { return rate_hz >= 5000 && rate_hz <= 10000; }

SpectralWeighting::SpectralWeighting(std::span<const uint8_t> samples, int32_t rate_hz,
                                     float zero_gamma, float pole_gamma) {
  const int rate = std::clamp(rate_hz, kMinRateHz, kMaxRateHz);
  // About 10 ms: 80 samples at 8000 Hz, with a 240-sample window. At 1000 Hz the floor of 16
  // replaces 10.
  hop_ = static_cast<size_t>(std::max(16, rate / 100));
  const size_t length = 3 * hop_;
  std::vector<double> window(length);
  for (size_t i = 0; i < length; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                     static_cast<double>(length));
  // A lag window of 60 Hz keeps a single harmonic from giving a needle-sharp resonance.
  std::array<double, kShapingOrder + 1> lag{};
  for (size_t k = 0; k <= kShapingOrder; ++k) {
    const double x = 2.0 * std::numbers::pi * 60.0 * static_cast<double>(k) / rate;
    lag[k] = std::exp(-0.5 * x * x);
  }
  // Rounds up, so 81 samples with a hop of 80 give two sets; empty input still gets one.
  const size_t hops = std::max<size_t>(1, (samples.size() + hop_ - 1) / hop_);
  zeros_.resize(hops);
  poles_.resize(hops);
  std::vector<double> frame(length);
  for (size_t hop = 0; hop < hops; ++hop) {
    // Three hops centred on this one: a hop of lookahead.
    const auto first = static_cast<std::ptrdiff_t>(hop * hop_) - static_cast<std::ptrdiff_t>(hop_);
    for (size_t i = 0; i < length; ++i) {
      const std::ptrdiff_t at = first + static_cast<std::ptrdiff_t>(i);
      const bool inside = at >= 0 && static_cast<size_t>(at) < samples.size();
      frame[i] = inside ? (samples[static_cast<size_t>(at)] - 128.0) * window[i] : 0.0;
    }
    std::array<double, kShapingOrder + 1> r{};
    for (size_t k = 0; k <= kShapingOrder; ++k) {
      for (size_t i = k; i < length; ++i)
        r[k] += frame[i] * frame[i - k];
      r[k] *= lag[k];
    }
    // A little white noise: silence and pure tones stay well conditioned.
    r[0] = r[0] * 1.0001 + 1e-9;
    // For a silent frame r is 1e-9 followed by zeros, so each reflection is 0 and both filters
    // reduce to 1: the error passes unweighted.
    const std::array<double, kShapingOrder + 1> a = Levinson(r);
    zeros_[hop] = Bandwidth(a, zero_gamma);
    poles_[hop] = Bandwidth(a, pole_gamma);
  }
}

// With c = 0.5 and errors 4, 4 the weighted errors are 4 and 4 - 0.5 * 4 = 2. With c = 0 the error
// is unchanged.
SpectralWeighting SpectralWeighting::Fixed(float c) {
  SpectralWeighting weighting;
  Coefficients zeros{}, poles{};
  zeros[0] = poles[0] = 1.0f;
  zeros[1] = -c;
  weighting.zeros_.assign(1, zeros);
  weighting.poles_.assign(1, poles);
  return weighting;
}

// Swapping numerator and denominator is enough to invert the filter because both sets start with
// 1.
SpectralWeighting SpectralWeighting::Inverse() const {
  SpectralWeighting inverse = *this;
  inverse.zeros_.swap(inverse.poles_);
  return inverse;
}

// Does not depend on the current error, so the search computes it once per parent and adds each
// code's error. Index 0 is the latest sample, hence the k + 1.
float WeightingHistory::Past(const Coefficients& zeros, const Coefficients& poles) const {
  float sum = 0.0f;
  for (size_t k = 0; k < kShapingOrder; ++k)
    sum += zeros[k + 1] * in[k] - poles[k + 1] * out[k];
  return sum;
}

void WeightingHistory::Push(float input, float output) {
  // The ranges overlap and values move to higher indices, so the copy runs from the back; a
  // forward copy would overwrite values before they are moved.
  std::copy_backward(in.begin(), in.end() - 1, in.end());
  std::copy_backward(out.begin(), out.end() - 1, out.end());
  in[0] = input;
  out[0] = output;
}

double WeightedSquaredError(std::span<const uint8_t> samples, std::span<const uint8_t> codes,
                            const SpectralWeighting& weighting) {
  AdpcmDecoder decoder;
  WeightingHistory history;
  double total = 0.0;
  const size_t count = std::min(samples.size(), codes.size());
  for (size_t n = 0; n < count; ++n) {
    const auto error = static_cast<float>(samples[n] - decoder.Decode(codes[n]));
    const float weighted = error + history.Past(weighting.Zeros(n), weighting.Poles(n));
    history.Push(error, weighted);
    total += static_cast<double>(weighted) * static_cast<double>(weighted);
  }
  return total;
}

namespace {

// A beam search as AdpcmSearchEncoder's, over decoder states that carry the weighting's memory
// with them. Two paths into the same decoder state keep the cheaper one, whatever their
// memories: the memory fades within a few samples.
class ShapedSearch {
 public:
  ShapedSearch(int states, const SpectralWeighting& weighting)
      : states_(std::clamp(states, kMinSearchStates, kMaxSearchStates)), weighting_(weighting) {
    // Lower step levels take the remainder: 10 states would split into 3, 3, 2, 2. The shares add
    // up to states_, so a trace row of that width holds all survivors.
    for (size_t level = 0; level < 4; ++level)
      kept_per_level_[level] =
          static_cast<size_t>(states_ / 4 + (static_cast<int>(level) < states_ % 4 ? 1 : 0));
    trace_.resize(kBlockSamples * static_cast<size_t>(states_));
    beam_.assign(1, Slot{});
  }

  std::vector<uint8_t> Run(std::span<const uint8_t> samples) {
    std::vector<uint8_t> codes;
    codes.reserve(samples.size());
    for (size_t n = 0; n < samples.size(); ++n) {
      Step(samples[n], n);
      if (fill_ == kBlockSamples || n + 1 == samples.size())
        Commit(codes);
    }
    return codes;
  }

 private:
  struct Slot {
    double cost = 0.0;
    AdpcmDecoder decoder;
    WeightingHistory history;
  };
  struct Candidate {
    double cost;
    uint32_t stamp;
    uint16_t origin;  // parent slot << 4 | code
    float error, weighted;
  };

  void Step(int sample, size_t n) {
    // A candidate whose stamp differs from generation_ counts as not yet reached, which spares
    // clearing all 1024 entries for each sample.
    ++generation_;
    for (auto& touched : touched_)
      touched.clear();
    const Coefficients& zeros = weighting_.Zeros(n);
    const Coefficients& poles = weighting_.Poles(n);
    for (size_t parent = 0; parent < beam_.size(); ++parent) {
      const Slot& slot = beam_[parent];
      const float past = slot.history.Past(zeros, poles);
      for (int code = 0; code < 16; ++code) {
        AdpcmDecoder decoder = slot.decoder;
        const int decoded = decoder.Decode(static_cast<uint8_t>(code));
        const auto error = static_cast<float>(sample - decoded);
        const float weighted = error + past;
        const double cost =
            slot.cost + static_cast<double>(weighted) * static_cast<double>(weighted);
        const auto level =
            static_cast<size_t>(std::countr_zero(static_cast<unsigned>(decoder.step)));
        // Step level above the predicted value: step 4 with prediction 150 gives 2 << 8 | 150 =
        // 662.
        const auto key = static_cast<uint16_t>(level << 8 | static_cast<size_t>(decoder.predicted));
        Candidate& candidate = candidates_[key];
        const auto origin = static_cast<uint16_t>(parent << 4 | static_cast<size_t>(code));
        if (candidate.stamp != generation_) {
          candidate = {cost, generation_, origin, error, weighted};
          touched_[level].push_back(key);
        } else if (cost < candidate.cost) {
          // error and weighted must change along with the cost, since they enter the surviving
          // path's history. On equal cost the first arrival stays.
          candidate = {cost, generation_, origin, error, weighted};
        }
      }
    }
    next_beam_.clear();
    uint16_t* row = &trace_[fill_ * static_cast<size_t>(states_)];
    for (size_t level = 0; level < 4; ++level) {
      ranked_.clear();
      for (uint16_t key : touched_[level])
        ranked_.emplace_back(candidates_[key].cost, key);
      const size_t kept = std::min(kept_per_level_[level], ranked_.size());
      // Pairs compare by cost and then by key, so ties do not depend on the sorting algorithm.
      std::partial_sort(ranked_.begin(), ranked_.begin() + static_cast<std::ptrdiff_t>(kept),
                        ranked_.end());
      for (size_t i = 0; i < kept; ++i) {
        const Candidate& candidate = candidates_[ranked_[i].second];
        // beam_ holds the parents until the swap, so replaying the stored code on a copy rebuilds
        // the new decoder state.
        Slot slot = beam_[candidate.origin >> 4];
        slot.decoder.Decode(static_cast<uint8_t>(candidate.origin & 0x0F));
        slot.history.Push(candidate.error, candidate.weighted);
        slot.cost = candidate.cost;
        // Written before the push so that the column equals the slot's index in the new beam;
        // Commit follows these links backwards.
        row[next_beam_.size()] = candidate.origin;
        next_beam_.push_back(slot);
      }
    }
    beam_.swap(next_beam_);
    ++fill_;
  }

  void Commit(std::vector<uint8_t>& codes) {
    size_t best = 0;
    for (size_t slot = 1; slot < beam_.size(); ++slot) {
      if (beam_[slot].cost < beam_[best].cost)
        best = slot;
    }
    block_codes_.resize(fill_);
    size_t slot = best;
    // From the last sample back, each origin yields a code and the slot to read one row earlier:
    // 0x2B means code 11 from parent 2.
    for (size_t sample = fill_; sample-- > 0;) {
      const uint16_t origin = trace_[sample * static_cast<size_t>(states_) + slot];
      block_codes_[sample] = static_cast<uint8_t>(origin & 0x0F);
      slot = origin >> 4;
    }
    codes.insert(codes.end(), block_codes_.begin(), block_codes_.end());
    // The next block goes on from the chosen state and its filter memory alone.
    Slot kept = beam_[best];
    // All later paths share the cost so far, so dropping it does not affect which of them is
    // cheaper.
    kept.cost = 0.0;
    beam_.assign(1, kept);
    fill_ = 0;
  }

  int states_;
  // Held by reference, so the weighting must outlive the search.
  const SpectralWeighting& weighting_;
  std::array<size_t, 4> kept_per_level_{};
  std::vector<Slot> beam_, next_beam_;
  std::array<Candidate, 1024> candidates_{};
  uint32_t generation_ = 0;
  std::array<std::vector<uint16_t>, 4> touched_;
  std::vector<std::pair<double, uint16_t>> ranked_;
  std::vector<uint16_t> trace_;
  size_t fill_ = 0;
  std::vector<uint8_t> block_codes_;
};

}  // namespace

std::vector<uint8_t> ShapedSearchCodes(std::span<const uint8_t> samples, int states,
                                       const SpectralWeighting& weighting) {
  if (samples.empty())
    return {};
  return ShapedSearch(states, weighting).Run(samples);
}

}  // namespace chipencode
