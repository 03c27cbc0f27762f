// Q: how a listener would rate a copy of a sound against the sound itself, on the mean opinion
// score scale from 1.0 (bad) through 2 (poor), 3 (fair) and 4 (good) to 5.0 (excellent).
//
// The model is the neurogram similarity of Hines et al. (ViSQOL, 2015; Chinen et al., v3, 2020):
// both signals are resampled to the analysis rate of their kind of content (speech 16 kHz, other
// sounds 32 kHz), the copy is brought to the source's level and time-aligned with it, both become
// gammatone spectrograms (dB band energies over ERB-spaced bands, floored below the source's
// loudest), and the similarity of their local luminance and structure, averaged over the cells
// of bands and frames (for sounds other than speech, weighted by how loud a cell is in either
// signal), is mapped to the scale by a logistic curve fitted to listening-model scores. Speech
// and other sounds have their own analysis; the content is detected or given.
//
// Plain C++, no globals: a prepared Reference may be measured from several threads at once.
// Failures are results with a one-line reason; nothing throws.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace quality {

inline constexpr double kWorstMos = 1.0;
inline constexpr double kBestMos = 5.0;
// What an exact copy scores: listeners seldom give a perfect score even to the original.
inline constexpr double kExactCopyMos = 4.8;

enum class Content { kSpeech, kSound };

// Samples at full scale 1.0, mono, at `rate_hz`.
struct Signal {
  std::span<const float> samples;
  double rate_hz = 0.0;
};

// Speech (voiced syllables coming and going a few times a second) or any other sound.
Content DetectContent(Signal signal);

struct ReferenceState;

// A source analysed once, for measuring any number of copies of it.
class Reference {
 public:
  Reference();
  ~Reference();
  Reference(Reference&&) noexcept;
  Reference& operator=(Reference&&) noexcept;

  // False with the reason for a rate that is not positive and finite, or a sample that is not
  // finite. An empty or silent source is valid: every copy of it scores kExactCopyMos.
  bool Prepare(Signal source, Content content, std::string& error);
  bool Prepare(Signal source, std::string& error);  // the content detected

  Content GetContent() const;

  // Q of `copy` in [kWorstMos, kExactCopyMos]: its part beyond the source's length is not heard, a
  // part it lacks counts as silence. False with the reason for an unprepared reference, a bad
  // rate or a sample that is not finite.
  bool Measure(Signal copy, double& mos, std::string& error) const;

 private:
  std::unique_ptr<ReferenceState> state_;
};

// One source, one copy: Prepare then Measure.
bool MeasureMos(Signal source, Signal copy, double& mos, std::string& error);

}  // namespace quality
