// The constants of the quality model for one kind of content, and the model's steps, apart from
// the public interface so that the fitting of the constants can run the same code.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "auditory_spectrogram.h"
#include "quality/perceptual_quality.h"

namespace quality {

struct ModelMode {
  double rate_hz;            // analysis rate
  std::size_t frame_length;  // samples per frame, a power of two; frames overlap by half
  std::size_t bands;
  double low_hz;
  double high_hz;
  float range_db;    // band levels below the source's loudest by more than this are one floor
  double max_lag_s;  // the copy is searched for its best alignment within this
  // 0: every cell counts alike; else each cell counts by its level in the louder signal (as a
  // share of the range) to this power, so that silence both leave silent weighs nothing.
  double audibility_power;
  // The mapping of similarity s to the scale: a logistic curve 1 / (1 + exp(-slope (s - centre)))
  // scaled from 1 at s = -infinity to the exact copy's score at s = 1.
  double slope;
  double centre;
};

const ModelMode& ModeOf(Content content);

// A source at the analysis rate and its floored spectrogram.
struct ReferenceState {
  Content content;
  ModelMode mode;
  AuditoryAnalyser analyser;
  std::vector<float> samples;
  double energy = 0.0;
  float floor_db = 0.0f;
  Spectrogram spectrogram;
  ReferenceState(Content c, const ModelMode& m)
      : content(c), mode(m), analyser(m.rate_hz, m.frame_length, m.bands, m.low_hz, m.high_hz) {}
};

struct ContentFeatures {
  double seconds = 0.0;
  double voiced = 0.0;   // share of the audible frames with a pitch
  double gliding = 0.0;  // share of pitched frame pairs whose pitch glides
  double voiced_runs_per_s = 0.0;
  double rising = 0.0;  // share of the glides that rise
};
ContentFeatures MeasureContentFeatures(Signal signal);

bool PrepareState(Signal source, ReferenceState& state, std::string& error);
bool MeasureSimilarity(const ReferenceState& state, Signal copy, double& similarity,
                       std::string& error);
double MosOfSimilarity(double similarity, const ModelMode& mode);

// The similarity in [0, 1] of a copy's floored spectrogram with the source's.
double NeurogramSimilarity(const Spectrogram& source, const Spectrogram& copy,
                           const ModelMode& mode);

}  // namespace quality
