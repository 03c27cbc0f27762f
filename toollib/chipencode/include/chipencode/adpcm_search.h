// A second 4-bit ADPCM encoder for the same chip decoder: instead of choosing each code from
// the current sample alone, it searches over code sequences, keeping the best few decoder
// states (predicted value, step) per sample, and picks the sequence whose decoded samples are
// closest to the source (sum of squared errors). Same codes, same data size, same decoder.
//
// Plain computation over sample buffers, no globals: callable by any tool.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace chipencode {

// States kept per sample: 1 up to every decoder state (256 predicted values x 4 steps).
inline constexpr int kMinSearchStates = 1;
inline constexpr int kMaxSearchStates = 1024;

class AdpcmSearchEncoder {
 public:
  // Samples whose codes are decided together; the traceback memory is this many samples times
  // `states` entries, whatever the voice's length.
  static constexpr int kBlockSamples = 4096;

  // `states` is clamped to kMinSearchStates..kMaxSearchStates. The states kept are split
  // evenly over the four steps, so that a quiet state with a small step and a fast one with a
  // large step both survive.
  explicit AdpcmSearchEncoder(int states);

  // Encodes `samples` after those given before, appending the codes decided so far to `codes`.
  void Encode(std::span<const uint8_t> samples, std::vector<uint8_t>& codes);
  // Decides the codes of the samples still pending and appends them. One encoder per voice:
  // samples given after this continue the same voice.
  void Finish(std::vector<uint8_t>& codes);
  // Sum of squared errors of the decoded samples of every code appended since the start.
  uint64_t SquaredError() const { return committed_error_; }

 private:
  struct Slot {
    uint32_t cost;  // squared error since the block's start (at most 4096 * 255^2)
    uint8_t predicted;
    uint8_t level;  // step 1 << level
  };
  struct Candidate {
    uint32_t cost;
    uint32_t stamp;   // the sample it was reached in
    uint16_t origin;  // parent slot << 4 | code
  };

  void Step(int sample);
  void SelectLevel(int level);
  void Commit(std::vector<uint8_t>& codes);
  void Restart(uint8_t predicted, uint8_t level);

  int states_;
  std::array<int, 4> kept_per_level_{};
  std::vector<Slot> beam_;
  std::vector<Slot> next_beam_;
  // Candidates of one sample, indexed by key level << 8 | predicted.
  std::array<Candidate, 1024> candidates_{};
  uint32_t generation_ = 0;
  std::array<std::vector<uint16_t>, 4> touched_;  // keys reached, per step level
  std::vector<uint64_t> ranked_;                  // cost << 10 | key, for the selection
  // Per sample of the block, per kept slot: its origin (parent slot << 4 | code).
  std::vector<uint16_t> trace_;
  uint16_t* trace_row_ = nullptr;  // the row of the sample being stepped
  int block_fill_ = 0;
  std::vector<uint8_t> block_codes_;
  uint64_t committed_error_ = 0;
};

// Sum of squared differences between `samples` and the chip's decoding of `codes` (one code a
// sample; extra entries of the longer span are ignored).
uint64_t AdpcmSquaredError(std::span<const uint8_t> samples, std::span<const uint8_t> codes);

// One code per sample: the standard encoder's when `search_states` is 0, otherwise the
// search's, or the standard encoder's where the search would be worse. A voice played at
// `rate_hz` where ShapingHelpsAt it is searched with the shaped error measure, and "worse"
// is then measured the same way; a rate of 0 (unknown) keeps the plain squared error.
std::vector<uint8_t> EncodeAdpcmCodes(std::span<const uint8_t> samples, int search_states,
                                      int32_t rate_hz = 0);

}  // namespace chipencode
