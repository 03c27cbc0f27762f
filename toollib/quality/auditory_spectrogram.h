// The ear's picture of a sound: short-time band energies in dB over ERB-spaced bands, each band
// weighted as a fourth-order gammatone filter passes it, from a Hann-windowed short-time power
// spectrum. Plain C++, no state beyond the tables: one analyser is used by one thread at a time.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace quality {

// Band energies in dB, frame after frame: value(band, frame) = db[frame * bands + band].
struct Spectrogram {
  std::size_t bands = 0;
  std::size_t frames = 0;
  std::vector<float> db;
  float At(std::size_t band, std::size_t frame) const { return db[frame * bands + band]; }
};

class AuditoryAnalyser {
 public:
  // Frames of `frame_length` samples (a power of two) every `frame_length / 2`, `bands` centre
  // frequencies ERB-spaced from `low_hz` to `high_hz`, at `rate_hz`.
  AuditoryAnalyser(double rate_hz, std::size_t frame_length, std::size_t bands, double low_hz,
                   double high_hz);

  // The spectrogram of `signal`; a signal shorter than one frame is one frame, zero-padded.
  Spectrogram Analyse(std::span<const float> signal) const;

  std::size_t Hop() const { return frame_length_ / 2; }

 private:
  struct BandWeights {
    std::size_t first_bin = 0;
    std::vector<float> weights;
  };
  void Transform(std::vector<std::complex<float>>& data) const;

  std::size_t frame_length_;
  std::vector<float> window_;
  std::vector<std::complex<float>> twiddles_;
  std::vector<std::size_t> bit_reversed_;
  std::vector<BandWeights> bands_;
};

}  // namespace quality
