// Turning any sound file libsndfile reads (WAV of any depth including float and
// WAVE_FORMAT_EXTENSIBLE, AIFF, FLAC, Ogg Vorbis, Opus, MP3, ...) into the kit's voice format:
// 8-bit unsigned mono at a rate from 4000 to 32000 Hz.
//
// The steps, in order: decode; mix down to mono (the mean of the channels); optionally cut the
// leading and trailing samples quieter than a level; resample (libsoxr, high quality);
// optionally scale to a peak level or a loudness (EBU R 128, libebur128); requantise to 8 bits
// with triangular (TPDF) dither drawn from a fixed seed, or by rounding. A sample exactly on
// an 8-bit level is not dithered, so digital silence stays silent and an 8-bit mono source at
// its own rate keeps its bytes.
//
// The same file and settings always give the same bytes. Memory does not grow with the file's
// length: the file is read in blocks, once for the conversion and, when trimming or
// normalising, once or twice more before it to measure it. Nothing here throws; every failure
// comes back in the result with one line that names the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wavefile/canonical_wave.h"

namespace audioconv {

inline constexpr int kDefaultRateHz = 8000;
inline constexpr int kMinRateHz = 4000;
inline constexpr int kMaxRateHz = 32000;
// More channels than this is taken for a damaged header rather than a recording.
inline constexpr int kMaxChannels = 64;
// Source rates outside this range are refused: no recording has them, and the resampler's
// work grows with the ratio.
inline constexpr int kMinSourceRateHz = 1000;
inline constexpr int kMaxSourceRateHz = 768000;
// The most samples a converted voice file can hold.
inline constexpr std::int64_t kMaxConvertedSamples = wavefile::kMaxCanonicalSamples;

// Accepted ranges of the levels, in dB (trim and peak: dBFS; loudness: LUFS).
inline constexpr double kMinTrimDb = -120.0;
inline constexpr double kMinPeakDb = -60.0;
inline constexpr double kMinLoudnessLufs = -60.0;

enum class Normalisation { kNone, kPeak, kLoudness };

struct Settings {
  int rate_hz = kDefaultRateHz;
  // Leading and trailing samples whose magnitude stays below this level (dBFS, below 0) are
  // cut; the first and the last sample that reach it are kept. Unset: nothing is cut.
  std::optional<double> trim_db;
  Normalisation normalisation = Normalisation::kNone;
  // kPeak: the largest sample magnitude after resampling, in dBFS (at most 0).
  // kLoudness: the integrated loudness after resampling, in LUFS (at most 0).
  double target_db = 0.0;
  // False: round to the nearest level instead of dithering.
  bool dither = true;

  bool operator==(const Settings&) const = default;
};

// Why a conversion failed; kNone when it did not.
enum class Failure { kNone, kBadSettings, kSourceUnusable, kOutputUnwritable };

// What the header of a source says, as checked by ProbeSource.
struct SourceInfo {
  int rate_hz = 0;
  int channels = 0;
  std::int64_t frames = 0;  // known exactly: a file whose length libsndfile cannot tell is refused
  std::string format;       // libsndfile's names of the container and the encoding
};

struct Probe {
  Failure failure = Failure::kNone;
  std::string message;  // one line naming the file, on failure
  SourceInfo info;      // on failure: format set where the file was opened as sound
};

struct ConversionReport {
  Failure failure = Failure::kNone;
  std::string message;  // one line naming the file (or settings), on failure
  SourceInfo source;
  std::int64_t samples = 0;  // 8-bit samples produced
  double gain_db = 0.0;      // the normalisation's gain; 0 without one
  std::int64_t clipped = 0;  // samples that lay beyond full scale and were clipped
  bool Ok() const { return failure == Failure::kNone; }
};

struct MemoryConversion {
  ConversionReport report;
  std::vector<std::uint8_t> samples;  // empty on failure
};

// Empty when the settings are usable, else the reason (rate or a level out of range).
std::string CheckSettings(const Settings& settings);

// Opens the file's header only. Refuses (kSourceUnusable) a file that is missing, empty, in no
// format libsndfile reads, of unknown length, with no samples, with more than kMaxChannels
// channels or a rate outside the source range, or whose sample chunk runs past its end.
Probe ProbeSource(const std::string& path);

// ProbeSource, then every frame decoded (nothing kept): also refuses a file whose header
// promises more than it holds (a cut-off FLAC) or that is damaged further in, with the
// decoder's reason.
Probe CheckSource(const std::string& path);

// The number of samples the conversion will give, computed from the header without decoding:
// round(frames * rate / source rate), as libsoxr produces it. Without a value when it depends
// on the samples themselves (trimming is set) or the settings are unusable.
std::optional<std::int64_t> ConvertedSampleCount(const SourceInfo& source,
                                                 const Settings& settings);

struct SampleCount {
  Failure failure = Failure::kNone;
  std::string message;  // one line naming the file (or settings), on failure
  std::int64_t samples = 0;
  bool decoded = false;  // the file had to be decoded to find the cut of the trim
};

// The number of samples converting the file will give: from the header alone as above, or,
// with trimming, after one pass that decodes the file to find where the sound begins and ends
// (no resampling, nothing kept). Fails as the conversion would on the header or, with
// trimming, on the samples.
SampleCount CountConvertedSamples(const std::string& path, const Settings& settings);

// Converts the file into memory.
MemoryConversion ConvertToMemory(const std::string& path, const Settings& settings);
// The same for a file held in memory (bytes must outlive the call); `name` stands for the file
// in messages.
MemoryConversion ConvertBytesToMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                                      const Settings& settings);

// Converts the file into a canonical 8-bit mono WAV file (44-byte header, PCM format 1) at
// `destination`, which is replaced only when the whole file was written (a failure leaves it as
// it was). kOutputUnwritable when the destination cannot be created or written.
ConversionReport ConvertToWaveFile(const std::string& source, const std::string& destination,
                                   const Settings& settings);

}  // namespace audioconv
