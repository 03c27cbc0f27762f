/*
 * Scores a copy in two stages that share one ReferenceState: the source is prepared once, then
 * each copy is measured against it without changing it. Preparation resamples the source, sums its
 * energy, and fixes a dB floor from its loudest cell. Measuring brings the copy to the same rate,
 * length, lag and energy and subtracts that same floor, so the two spectrograms can be compared
 * cell by cell. The resulting similarity is then mapped to the opinion scale. Content detection is
 * a separate path, used only when the caller names no content, and it decides which mode the state
 * is built with.
 */
#include "quality/perceptual_quality.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "audioconv/source_signal.h"
#include "quality_model.h"

namespace quality {
namespace {

// Speech to 8 kHz in 32 ms frames, every cell counting (the judged speech scores count noise in
// its pauses); other sounds to 16 kHz in 4 ms frames, since their quality lies in transients as
// much as in tones, each cell counting by its loudness, since a beep or a sweep fills few of
// them. The mapping is fitted by least squares (bench/quality_tune) to the scores of an
// established model on 480 judged pairs, with an exact copy scoring kExactCopyMos; the same
// curve serves both kinds, so that their scores compare.
constexpr ModelMode kSpeechMode{16000.0, 512, 32, 50.0, 8000.0, 100.0f, 0.004, 0.0, 7.0, 0.5794};
constexpr ModelMode kSoundMode{32000.0, 128, 32, 50.0, 16000.0, 60.0f, 0.004, 2.0, 7.0, 0.5794};

constexpr double kHighestRate = 10'000'000.0;

bool AllFinite(std::span<const float> samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); });
}

bool CheckSignal(Signal signal, const char* what, std::string& error) {
  // Written as a negated range so that a NaN rate, for which both comparisons are false, is
  // refused too. An empty signal passes both checks.
  if (!(signal.rate_hz >= 1.0 && signal.rate_hz <= kHighestRate)) {
    error = std::string(what) + " has no valid sample rate";
    return false;
  }
  if (!AllFinite(signal.samples)) {
    error = std::string(what) + " holds a sample that is not a number";
    return false;
  }
  return true;
}

// Longest signal analysed: an hour at the higher analysis rate.
constexpr double kMaxAnalysisSamples = 3600.0 * 32000.0;

bool ToRate(Signal signal, double rate_hz, std::vector<float>& out, std::string& error) {
  // The output length is estimated before resampling, so an overlong signal is refused before its
  // memory is claimed. The limit of 115.2 million samples is an hour at 32 kHz and two at 16 kHz.
  if (static_cast<double>(signal.samples.size()) * rate_hz / signal.rate_hz > kMaxAnalysisSamples) {
    error = "the sound is too long to measure (more than an hour)";
    return false;
  }
  if (signal.rate_hz == rate_hz || signal.samples.empty()) {
    out.assign(signal.samples.begin(), signal.samples.end());
    return true;
  }
  return audioconv::ResampleSignal(signal.samples, signal.rate_hz, rate_hz, out, error);
}

// A sum, not a mean, so two energies compare only for signals of equal length. Squares are taken
// in double to keep precision over long signals.
double Energy(std::span<const float> samples) {
  return std::transform_reduce(samples.begin(), samples.end(), 0.0, std::plus<>(),
                               [](float s) { return static_cast<double>(s) * s; });
}

// The shift of `copy` (positive: it comes late) that best matches `source`, within max_lag.
std::ptrdiff_t BestLag(std::span<const float> source, std::span<const float> copy,
                       std::ptrdiff_t max_lag) {
  const auto size = static_cast<std::ptrdiff_t>(std::min(source.size(), copy.size()));
  double best = -1.0;
  std::ptrdiff_t best_lag = 0;
  for (std::ptrdiff_t lag = -max_lag; lag <= max_lag; ++lag) {
    double sum = 0.0;
    const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(0, -lag);
    // The bounds keep both i and i + lag inside the signals: with size 10, lag 3 runs i from 0 to
    // 6 and lag -3 runs it from 3 to 9.
    const std::ptrdiff_t end = std::min(size, size - lag);
    for (std::ptrdiff_t i = begin; i < end; ++i)
      sum += static_cast<double>(source[static_cast<std::size_t>(i)]) *
             copy[static_cast<std::size_t>(i + lag)];
    // Equal sums keep the earliest lag tried. A silent copy gives 0 everywhere and so returns
    // -max_lag, which merely shifts zeros.
    if (sum > best) {
      best = sum;
      best_lag = lag;
    }
  }
  return best_lag;
}

// Moves the floor to 0. With a floor of -110 dB, a cell at -50 becomes 60 and one at -130 becomes
// 0. The source then spans 0 to range_db, while a copy's cell may lie above that.
void FloorSpectrogram(Spectrogram& spectrogram, float floor_db) {
  for (float& value : spectrogram.db)
    value = std::max(value, floor_db) - floor_db;
}

constexpr double kDetectionRate = 16000.0;
constexpr double kDetectionSeconds = 20.0;
constexpr double kVoicedCorrelation = 0.6;
constexpr double kActiveDb = 40.0;

}  // namespace

const ModelMode& ModeOf(Content content) {
  return content == Content::kSpeech ? kSpeechMode : kSoundMode;
}

// Both spectrograms must have the same bands and frames, since the source's sizes index both.
// Callers get this by analysing signals of equal length with one analyser.
double NeurogramSimilarity(const Spectrogram& source, const Spectrogram& copy,
                           const ModelMode& mode) {
  const double range = mode.range_db;
  // These constants keep the ratios below defined where both signals lie on the floor: luminance
  // becomes c1 / c1 and structure c2 / c2, both 1. A range of 100 dB gives c1 = 1 and c2 = 4.5.
  const double c1 = (0.01 * range) * (0.01 * range);
  const double c2 = (0.03 * range) * (0.03 * range) / 2.0;
  // A 3 x 3 Gaussian window (sigma 0.5 cells) over bands and frames.
  const double side = std::exp(-2.0);
  // The weight is exp(-2 d²) at distance d, so a diagonal neighbour, with d² = 2, gets exp(-4).
  const double corner = std::exp(-4.0);
  const double total = 1.0 + 4.0 * side + 4.0 * corner;
  const auto bands = static_cast<std::ptrdiff_t>(source.bands);
  const auto frames = static_cast<std::ptrdiff_t>(source.frames);
  // Neighbours beyond an edge repeat the edge cell, so each window has nine entries and the same
  // total weight.
  auto clamp_band = [&](std::ptrdiff_t b) { return std::clamp<std::ptrdiff_t>(b, 0, bands - 1); };
  auto clamp_frame = [&](std::ptrdiff_t f) { return std::clamp<std::ptrdiff_t>(f, 0, frames - 1); };
  double band_sum = 0.0;
  double weighted_sum = 0.0;
  double weights = 0.0;
  for (std::ptrdiff_t b = 0; b < bands; ++b) {
    double sum = 0.0;
    for (std::ptrdiff_t f = 0; f < frames; ++f) {
      double mr = 0.0, md = 0.0, rr = 0.0, dd = 0.0, rd = 0.0;
      for (std::ptrdiff_t db = -1; db <= 1; ++db) {
        for (std::ptrdiff_t df = -1; df <= 1; ++df) {
          const double w = (db == 0 && df == 0) ? 1.0 : (db == 0 || df == 0) ? side : corner;
          const auto bb = static_cast<std::size_t>(clamp_band(b + db));
          const auto ff = static_cast<std::size_t>(clamp_frame(f + df));
          const double r = source.At(bb, ff);
          const double d = copy.At(bb, ff);
          mr += w * r;
          md += w * d;
          rr += w * r * r;
          dd += w * d * d;
          rd += w * r * d;
        }
      }
      mr /= total;
      md /= total;
      // Rounding can push a variance of nearly equal cells slightly below zero, which would make
      // the square root NaN.
      const double var_r = std::max(0.0, rr / total - mr * mr);
      const double var_d = std::max(0.0, dd / total - md * md);
      const double cov = rd / total - mr * md;
      const double luminance = (2.0 * mr * md + c1) / (mr * mr + md * md + c1);
      // The covariance can be negative when the copy falls where the source rises, so a cell can
      // count against the sum; the final clamp keeps the result at 0 or more.
      const double structure = (cov + c2) / (std::sqrt(var_r * var_d) + c2);
      sum += luminance * structure;
      // How audible the cell is in either signal, for sounds whose content is sparse.
      const double weight = std::pow(std::max(mr, md) / range, mode.audibility_power);
      weighted_sum += weight * luminance * structure;
      weights += weight;
    }
    band_sum += sum / static_cast<double>(frames);
  }
  // A positive power selects the weighted mean. If no cell rises above the floor in either signal,
  // the weights sum to 0 and the two count as identical.
  if (mode.audibility_power > 0.0)
    return weights > 0.0 ? std::clamp(weighted_sum / weights, 0.0, 1.0) : 1.0;
  return std::clamp(band_sum / static_cast<double>(bands), 0.0, 1.0);
}

// Finds a pitch period per frame by normalised autocorrelation, then counts how the periods of
// neighbouring frames change. A signal that is too short or cannot be resampled returns all zeros.
ContentFeatures MeasureContentFeatures(Signal signal) {
  ContentFeatures features;
  std::vector<float> samples;
  std::string error;
  const std::size_t longest = static_cast<std::size_t>(kDetectionSeconds * signal.rate_hz);
  Signal head{signal.samples.first(std::min(signal.samples.size(), longest)), signal.rate_hz};
  if (!ToRate(head, kDetectionRate, samples, error))
    return features;
  constexpr std::size_t kFrame = 512;
  constexpr std::size_t kHop = 160;
  constexpr std::size_t kShortestLag = 40;  // 400 Hz
  constexpr std::size_t kLongestLag = 229;  // 70 Hz
  // A frame at the longest lag reads up to x[740], so at least 741 samples, about 46 ms, are
  // needed. The frame count below keeps the last frame within the same bound.
  if (samples.size() < kFrame + kLongestLag)
    return features;
  const std::size_t frames = (samples.size() - kFrame - kLongestLag) / kHop + 1;
  std::vector<double> level(frames);
  std::vector<double> period(frames, 0.0);
  for (std::size_t f = 0; f < frames; ++f) {
    const float* x = samples.data() + f * kHop;
    double energy = 0.0;
    for (std::size_t i = 0; i < kFrame; ++i)
      energy += static_cast<double>(x[i]) * x[i];
    // The small term keeps the logarithm finite for a silent frame, which comes out at -200 dB.
    level[f] = 10.0 * std::log10(energy + 1e-20);
    double best = 0.0;
    std::size_t best_lag = 0;
    for (std::size_t lag = kShortestLag; lag <= kLongestLag; ++lag) {
      double cross = 0.0, later = 0.0;
      for (std::size_t i = 0; i < kFrame; ++i) {
        cross += static_cast<double>(x[i]) * x[i + lag];
        later += static_cast<double>(x[i + lag]) * x[i + lag];
      }
      // Dividing by both energies makes the measure independent of level; the tiny term gives a
      // silent frame 0 instead of 0 / 0.
      const double r = cross / std::sqrt(energy * later + 1e-30);
      if (r > best) {
        best = r;
        best_lag = lag;
      }
    }
    // A period left at 0 marks the frame as unvoiced, which the second pass relies on.
    if (best >= kVoicedCorrelation)
      period[f] = static_cast<double>(best_lag);
  }
  const double loudest = *std::max_element(level.begin(), level.end());
  std::size_t active = 0, voiced = 0, pairs = 0, gliding = 0, rising = 0, runs = 0;
  bool in_run = false;
  for (std::size_t f = 0; f < frames; ++f) {
    // Needs the loudest frame of the whole stretch, hence a second pass after all levels are
    // known.
    const bool is_active = level[f] >= loudest - kActiveDb;
    const bool is_voiced = is_active && period[f] > 0.0;
    active += is_active ? 1 : 0;
    voiced += is_voiced ? 1 : 0;
    if (is_voiced && !in_run)
      ++runs;
    in_run = is_voiced;
    // A pair counts only when both neighbouring frames are active and voiced, so pitch is not
    // compared across a pause.
    if (is_voiced && f > 0 && period[f - 1] > 0.0 && level[f - 1] >= loudest - kActiveDb) {
      ++pairs;
      const double change = std::abs(std::log(period[f] / period[f - 1]));
      // Periods are whole samples, so a held pitch gives 0 and fails. A step from 100 to 101 gives
      // 0.00995 and glides; a jump from 100 to 120 gives 0.18 and is left out.
      const bool glides = change > 0.004 && change < 0.15;
      gliding += glides ? 1 : 0;
      // A shorter period is a higher pitch.
      rising += glides && period[f] < period[f - 1] ? 1 : 0;
    }
  }
  features.seconds = static_cast<double>(samples.size()) / kDetectionRate;
  features.voiced = active ? static_cast<double>(voiced) / static_cast<double>(active) : 0.0;
  features.gliding = pairs ? static_cast<double>(gliding) / static_cast<double>(pairs) : 0.0;
  features.voiced_runs_per_s = static_cast<double>(runs) / features.seconds;
  features.rising = gliding ? static_cast<double>(rising) / static_cast<double>(gliding) : 0.0;
  return features;
}

Content DetectContent(Signal signal) {
  // Features left at zero fail the voiced test, so a very short signal is taken as kSound.
  const ContentFeatures f = MeasureContentFeatures(signal);
  // Speech glides in pitch up and down between unvoiced sounds; notes, beeps and chimes hold
  // their pitch, noises have none, a sweep only rises.
  const bool speech = f.voiced >= 0.2 && f.gliding >= 0.2 && f.rising <= 0.9;
  return speech ? Content::kSpeech : Content::kSound;
}

// Defaulted here because destroying the unique_ptr needs the full ReferenceState, which the public
// header only declares.
Reference::Reference() = default;
Reference::~Reference() = default;
Reference::Reference(Reference&&) noexcept = default;
Reference& Reference::operator=(Reference&&) noexcept = default;

bool Reference::Prepare(Signal source, std::string& error) {
  // Checked before detection, which uses the rate to compute a sample count and to resample.
  if (!CheckSignal(source, "the source", error))
    return false;
  return Prepare(source, DetectContent(source), error);
}

bool PrepareState(Signal source, ReferenceState& state, std::string& error) {
  const ModelMode& mode = state.mode;
  if (!CheckSignal(source, "the source", error) ||
      !ToRate(source, mode.rate_hz, state.samples, error))
    return false;
  state.energy = Energy(state.samples);
  // A silent or empty source gets no spectrogram; MeasureSimilarity returns before it would use
  // one. Positive energy also ensures there are cells to take the maximum of.
  if (state.energy > 0.0) {
    state.spectrogram = state.analyser.Analyse(state.samples);
    state.floor_db =
        *std::max_element(state.spectrogram.db.begin(), state.spectrogram.db.end()) - mode.range_db;
    FloorSpectrogram(state.spectrogram, state.floor_db);
  }
  return true;
}

bool Reference::Prepare(Signal source, Content content, std::string& error) {
  // The old source is dropped first and the new state is stored only once complete, so after a
  // failure here Measure refuses instead of comparing with a stale source.
  state_.reset();
  auto state = std::make_unique<ReferenceState>(content, ModeOf(content));
  if (!PrepareState(source, *state, error))
    return false;
  state_ = std::move(state);
  return true;
}

Content Reference::GetContent() const { return state_ ? state_->content : Content::kSpeech; }

bool MeasureSimilarity(const ReferenceState& ref, Signal copy, double& similarity,
                       std::string& error) {
  // Checked before the silent-source shortcut, so a bad copy fails whatever the source is.
  if (!CheckSignal(copy, "the copy", error))
    return false;
  if (ref.energy <= 0.0) {
    similarity = 1.0;  // nothing to lose
    return true;
  }
  const ModelMode& mode = ref.mode;
  // Only what plays while the source does is heard, with room for the alignment.
  const double heard_seconds =
      static_cast<double>(ref.samples.size()) / mode.rate_hz + 2.0 * mode.max_lag_s;
  const auto heard_count = static_cast<std::size_t>(std::ceil(heard_seconds * copy.rate_hz));
  // Cutting before the resampling saves work and keeps a copy much longer than the source from
  // failing the length limit.
  copy.samples = copy.samples.first(std::min(copy.samples.size(), heard_count));
  std::vector<float> heard;
  if (!ToRate(copy, mode.rate_hz, heard, error))
    return false;
  // Cuts or zero-pads to the source's length, which the energy ratio and the matching frame counts
  // depend on.
  heard.resize(ref.samples.size(), 0.0f);
  const auto max_lag = static_cast<std::ptrdiff_t>(mode.max_lag_s * mode.rate_hz);
  const std::ptrdiff_t lag = BestLag(ref.samples, heard, max_lag);
  if (lag != 0) {
    std::vector<float> shifted(heard.size(), 0.0f);
    for (std::size_t i = 0; i < shifted.size(); ++i) {
      // With a lag of 3, shifted[0] takes heard[3] and the last three samples stay zero.
      const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(i) + lag;
      if (from >= 0 && from < static_cast<std::ptrdiff_t>(heard.size()))
        shifted[i] = heard[static_cast<std::size_t>(from)];
    }
    heard = std::move(shifted);
  }
  // Measured after the shift, since that may have dropped samples. Energies of 4 for the source
  // and 1 for the copy give a gain of 2; a silent copy is left as it is, avoiding a division by
  // zero.
  const double heard_energy = Energy(heard);
  if (heard_energy > 0.0) {
    const auto gain = static_cast<float>(std::sqrt(ref.energy / heard_energy));
    for (float& s : heard)
      s *= gain;
  }
  Spectrogram spectrogram = ref.analyser.Analyse(heard);
  // Uses the source's floor, not one of the copy's own, so that equal levels give equal cells.
  FloorSpectrogram(spectrogram, ref.floor_db);
  similarity = NeurogramSimilarity(ref.spectrogram, spectrogram, mode);
  return true;
}

double MosOfSimilarity(double similarity, const ModelMode& mode) {
  // Scaled so that an exact copy scores kExactCopyMos exactly.
  auto curve = [&](double s) { return 1.0 / (1.0 + std::exp(-mode.slope * (s - mode.centre))); };
  // For slope 7 and centre 0.5794, curve(1) is 0.95 and the factor 3.8 / 0.95 is 4. A similarity
  // of 0.5794 then scores 1 + 4 * 0.5 = 3.0, and a similarity of 0 about 1.07.
  const double mos = kWorstMos + (kExactCopyMos - kWorstMos) * curve(similarity) / curve(1.0);
  return std::clamp(mos, kWorstMos, kExactCopyMos);
}

bool Reference::Measure(Signal copy, double& mos, std::string& error) const {
  if (!state_) {
    error = "the source was not prepared";
    return false;
  }
  double similarity = 0.0;
  if (!MeasureSimilarity(*state_, copy, similarity, error))
    return false;
  // The score is written only on success; after a failure the caller's value is unchanged.
  mos = MosOfSimilarity(similarity, state_->mode);
  return true;
}

bool MeasureMos(Signal source, Signal copy, double& mos, std::string& error) {
  Reference reference;
  // A failed Prepare stops here and leaves its own reason in error.
  return reference.Prepare(source, error) && reference.Measure(copy, mos, error);
}

}  // namespace quality
