/*
 * Converts a sound source to mono samples of one byte each at a chosen rate, optionally trimmed
 * and levelled, and sends them to memory or to a wave file. Convert works in passes that each open
 * and decode the source afresh: one for its info, then, if asked for, one for the trim bounds and
 * one for the gain, and a last one that writes. The output length is worked out before that last
 * pass, and a source that yields another number of samples is refused. Errors travel as a false
 * return with a text, which the callers turn into a Failure kind.
 */
#include "audioconv/audio_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "audioconv/source_signal.h"
#include "loudness_meter.h"
#include "quantiser.h"
#include "resampler.h"
#include "sound_source.h"
#include "wave_file_writer.h"

namespace audioconv {
namespace {

// The most frames asked of the decoder at once. Handlers can get shorter blocks, since trimming
// cuts them and resampling changes their length.
constexpr size_t kBlockFrames = 8192;
// 16 << 20 is 16,777,216 samples. It caps only the first reservation; the vector still grows
// beyond it.
constexpr std::int64_t kReserveLimit = 16 << 20;

using BlockHandler = std::function<bool(std::span<const float> block, std::string& error)>;

// Where the converted bytes go: told the exact count first, then given them in blocks. A false
// return stops the conversion as an output failure, with the reason in `error`.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Begin(std::int64_t samples, int rate_hz, std::string& error) = 0;
  virtual bool Write(std::span<const std::uint8_t> bytes, std::string& error) = 0;
};

// Appends to a vector that belongs to the caller and must outlive the sink. Bytes left by a
// conversion that fails later are dropped by ConvertOriginToMemory.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Begin(std::int64_t samples, int, std::string&) override {
    // A header's length is not yet proven by samples: reserve no more than a modest amount.
    bytes_.reserve(static_cast<size_t>(std::min<std::int64_t>(samples, kReserveLimit)));
    return true;
  }
  bool Write(std::span<const std::uint8_t> bytes, std::string&) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

// Holds only a reference: opening the file beforehand and committing it afterwards stay with
// ConvertToWaveFile.
class WaveFileSink : public ByteSink {
 public:
  explicit WaveFileSink(CanonicalWaveFile& file) : file_(file) {}
  bool Begin(std::int64_t samples, int rate_hz, std::string& error) override {
    // Convert has already refused counts above kMaxConvertedSamples when the count is narrowed to
    // 32 bits here.
    return file_.WriteHeader(static_cast<std::uint32_t>(samples), rate_hz, error);
  }
  bool Write(std::span<const std::uint8_t> bytes, std::string& error) override {
    return file_.WriteSamples(bytes, error);
  }

 private:
  CanonicalWaveFile& file_;
};

// Rounds frames * output_rate / input_rate to the nearest whole number, halves upwards, by
// doubling both sides of the division: 1001 frames from 44100 to 22050 Hz give (2 * 1001 * 22050 +
// 44100) / 88200 = 501. The 128-bit type keeps the product from overflowing, and a result above
// INT64_MAX is capped. The frame count must not be negative, as it is cast to unsigned, and
// input_rate must not be 0.
std::int64_t ResampledCount(std::int64_t frames, int input_rate, int output_rate) {
  using Wide = unsigned __int128;
  const Wide twice = Wide(2) * Wide(static_cast<std::uint64_t>(frames)) * Wide(output_rate);
  const Wide count = (twice + Wide(input_rate)) / (Wide(2) * Wide(input_rate));
  return count > Wide(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(count);
}

std::string DecibelText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Decodes the source's mono frames [begin, end) and hands them over block by block.
bool ForEachMonoBlock(const SourceOrigin& origin, std::int64_t begin, std::int64_t end,
                      const BlockHandler& handle, std::string& error) {
  // Each call opens the source anew and decodes from frame 0, even if `begin` lies later; the
  // frames before it are decoded and dropped.
  SoundSource source;
  if (!source.Open(origin, error))
    return false;
  std::vector<float> mono(kBlockFrames);
  std::int64_t position = 0;
  while (position < end) {
    const std::int64_t got = source.ReadMono(mono, error);
    if (got < 0)
      return false;
    // `end` comes from an earlier opening of the source, so running out of frames before it means
    // that the two readings disagree.
    if (got == 0) {
      error = origin.name + " changed while it was being converted";
      return false;
    }
    // Cuts the block to the wanted range. With begin at 10000, a full second block covers 8192 to
    // 16384, so the handler's data starts at mono[1808]. A block wholly before `begin` gives first
    // >= last and is not handed over.
    const std::int64_t first = std::max(begin, position);
    const std::int64_t last = std::min(end, position + got);
    if (first < last && !handle(std::span<const float>(mono.data() + (first - position),
                                                       static_cast<size_t>(last - first)),
                                error))
      return false;
    position += got;
  }
  return true;
}

// The same frames, resampled to `rate_hz`, flushed at the end.
bool ForEachResampledBlock(const SourceOrigin& origin, int source_rate, std::int64_t begin,
                           std::int64_t end, int rate_hz, const BlockHandler& handle,
                           std::string& error) {
  Resampler resampler;
  if (!resampler.Start(source_rate, rate_hz, error))
    return false;
  std::vector<float> resampled;
  // One buffer serves every block and the flush, so a handler must use its span before it returns.
  auto resample = [&](std::span<const float> block, std::string& failure) {
    return resampler.Process(block, resampled, failure) && handle(resampled, failure);
  };
  // The flush has to follow the last block, since it brings out what the resampler still holds;
  // without it the end of the sound would be missing.
  return ForEachMonoBlock(origin, begin, end, resample, error) &&
         resampler.Flush(resampled, error) && handle(resampled, error);
}

// The first sample that reaches the level and the one after the last that does.
bool FindSoundBounds(const SourceOrigin& origin, double trim_db, std::int64_t frames,
                     std::int64_t& begin, std::int64_t& end, std::string& error) {
  // Turns decibels into an amplitude: -40 dB gives 0.01.
  const float threshold = static_cast<float>(std::pow(10.0, trim_db / 20.0));
  std::int64_t position = 0;
  begin = -1;
  end = -1;
  // The scan starts at frame 0, so `position` plus the index is a frame number of the source.
  // `end` moves with each loud sample, which keeps quiet stretches between loud ones: loud samples
  // at 100 and 900 give begin 100 and end 901.
  auto scan = [&](std::span<const float> block, std::string&) {
    for (size_t i = 0; i < block.size(); ++i) {
      if (std::fabs(block[i]) < threshold)
        continue;
      if (begin < 0)
        begin = position + static_cast<std::int64_t>(i);
      end = position + static_cast<std::int64_t>(i) + 1;
    }
    position += static_cast<std::int64_t>(block.size());
    return true;
  };
  if (!ForEachMonoBlock(origin, 0, frames, scan, error))
    return false;
  // A source that stays below the level is an error, not an empty range; on success the range
  // holds at least one frame.
  if (begin < 0) {
    error = "no sample of " + origin.name + " reaches the trim level of " + DecibelText(trim_db) +
            " dB";
    return false;
  }
  return true;
}

// The gain (a factor) that brings the resampled frames [begin, end) to the target level.
bool MeasureGain(const SourceOrigin& origin, const SourceInfo& info, std::int64_t begin,
                 std::int64_t end, const Settings& settings, double& gain, std::string& error) {
  // Both ways of measuring listen to the resampled sound, because resampling can change its peaks
  // and this is the signal that the quantiser will scale.
  gain = 1.0;
  if (settings.normalisation == Normalisation::kPeak) {
    // With a peak of 0.5 and a target of -1 dBFS the gain is 0.891 / 0.5, about 1.78.
    float peak = 0.0f;
    auto measure = [&peak](std::span<const float> block, std::string&) {
      for (float sample : block)
        peak = std::max(peak, std::fabs(sample));
      return true;
    };
    if (!ForEachResampledBlock(origin, info.rate_hz, begin, end, settings.rate_hz, measure, error))
      return false;
    // Silence stays silence: there is no level to scale.
    if (peak > 0.0f && std::isfinite(peak))
      gain = std::pow(10.0, settings.target_db / 20.0) / peak;
    return true;
  }
  LoudnessMeter meter;
  if (!meter.Start(static_cast<unsigned long>(settings.rate_hz))) {
    error = "the loudness meter could not be set up";
    return false;
  }
  auto measure = [&meter](std::span<const float> block, std::string& failure) {
    if (meter.Add(block))
      return true;
    failure = "the loudness meter failed";
    return false;
  };
  if (!ForEachResampledBlock(origin, info.rate_hz, begin, end, settings.rate_hz, measure, error))
    return false;
  std::optional<double> loudness = meter.IntegratedLoudness();
  if (!loudness) {
    error = origin.name + " is too short (under 0.4 s) or too quiet to measure its loudness";
    return false;
  }
  // The distance in loudness is a gain in dB: from -23 to a target of -16 LUFS is 7 dB, a factor
  // of about 2.24.
  gain = std::pow(10.0, (settings.target_db - *loudness) / 20.0);
  return true;
}

// Nothing reaches the sink until the settings, the source, the trim bounds, the length and the
// gain have all been settled, so a failure in any of these leaves it untouched. A failure after
// the first opening still returns the source's info in the report.
ConversionReport Convert(const SourceOrigin& origin, const Settings& settings, ByteSink& sink) {
  ConversionReport report;
  auto fail = [&report](Failure failure, std::string message) {
    report.failure = failure;
    report.message = std::move(message);
    return report;
  };
  if (std::string reason = CheckSettings(settings); !reason.empty())
    return fail(Failure::kBadSettings, reason);

  std::string error;
  {
    // The block ends this opening before the later passes open the source again.
    SoundSource source;
    if (!source.Open(origin, error))
      return fail(Failure::kSourceUnusable, error);
    report.source = source.Info();
  }
  const SourceInfo& info = report.source;
  std::int64_t begin = 0;
  std::int64_t end = info.frames;
  if (settings.trim_db &&
      !FindSoundBounds(origin, *settings.trim_db, info.frames, begin, end, error))
    return fail(Failure::kSourceUnusable, error);
  // Counted from the trimmed range, so a long source with a short sound can still fit. An overlong
  // one is refused before the gain pass is spent on it.
  const std::int64_t expected = ResampledCount(end - begin, info.rate_hz, settings.rate_hz);
  if (expected > kMaxConvertedSamples)
    return fail(Failure::kSourceUnusable, origin.name +
                                              " is too long: " + std::to_string(expected) +
                                              " samples do not fit in a WAV file");

  double gain = 1.0;
  if (settings.normalisation != Normalisation::kNone &&
      !MeasureGain(origin, info, begin, end, settings, gain, error))
    return fail(Failure::kSourceUnusable, error);
  // An unchanged level, gain 1, is reported as 0 dB; a gain of 2 as about 6.02 dB.
  report.gain_db = 20.0 * std::log10(gain);

  if (!sink.Begin(expected, settings.rate_hz, error))
    return fail(Failure::kOutputUnwritable, error);
  Quantiser quantiser(settings.dither, gain);
  std::vector<std::uint8_t> bytes;
  // A failed write and a failed read both end the pass with false; this flag tells them apart when
  // the Failure kind is chosen.
  bool output_failed = false;
  auto convert = [&](std::span<const float> block, std::string& failure) {
    bytes.clear();
    quantiser.Quantise(block, bytes);
    // Counted before the write, so the sink never gets more samples than Begin announced. Each
    // byte is one sample.
    report.samples += static_cast<std::int64_t>(bytes.size());
    if (report.samples > expected) {
      failure = origin.name + " changed while it was being converted";
      return false;
    }
    output_failed = !sink.Write(bytes, failure);
    return !output_failed;
  };
  if (!ForEachResampledBlock(origin, info.rate_hz, begin, end, settings.rate_hz, convert, error))
    return fail(output_failed ? Failure::kOutputUnwritable : Failure::kSourceUnusable, error);
  // Too few samples are refused as well, since the sink was told the exact count at the start.
  if (report.samples != expected)
    return fail(Failure::kSourceUnusable, origin.name + " changed while it was being converted");
  report.clipped = quantiser.Clipped();
  return report;
}

MemoryConversion ConvertOriginToMemory(const SourceOrigin& origin, const Settings& settings) {
  MemoryConversion conversion;
  MemorySink sink(conversion.samples);
  conversion.report = Convert(origin, settings, sink);
  // A failed conversion hands out no partial samples; the report still says why.
  if (!conversion.report.Ok())
    conversion.samples = {};
  return conversion;
}

}  // namespace

// An empty result means that the settings can be used. The decibel ranges are tested as a negated
// "inside", so a NaN, which fails every comparison, is refused. target_db is looked at only if a
// normalisation uses it, and it may be 0, while a trim level must stay below 0.
std::string CheckSettings(const Settings& settings) {
  if (settings.rate_hz < kMinRateHz || settings.rate_hz > kMaxRateHz)
    return "rate " + std::to_string(settings.rate_hz) + " Hz is not from " +
           std::to_string(kMinRateHz) + " to " + std::to_string(kMaxRateHz) + " Hz";
  if (settings.trim_db && !(*settings.trim_db >= kMinTrimDb && *settings.trim_db < 0.0))
    return "trim level " + DecibelText(*settings.trim_db) + " dB is not from " +
           DecibelText(kMinTrimDb) + " up to (not including) 0 dB";
  if (settings.normalisation == Normalisation::kPeak &&
      !(settings.target_db >= kMinPeakDb && settings.target_db <= 0.0))
    return "peak level " + DecibelText(settings.target_db) + " dBFS is not from " +
           DecibelText(kMinPeakDb) + " to 0 dBFS";
  if (settings.normalisation == Normalisation::kLoudness &&
      !(settings.target_db >= kMinLoudnessLufs && settings.target_db <= 0.0))
    return "loudness " + DecibelText(settings.target_db) + " LUFS is not from " +
           DecibelText(kMinLoudnessLufs) + " to 0 LUFS";
  return {};
}

// Takes only the info and reads no samples itself, so damage further on shows up first in
// CheckSource or in a conversion.
Probe ProbeSource(const std::string& path) {
  Probe probe;
  SoundSource source;
  if (!source.Open(FileOrigin(path), probe.message))
    probe.failure = Failure::kSourceUnusable;
  probe.info = source.Info();
  return probe;
}

// Decodes the source up to its stated length and drops the samples, so it costs a full read but
// finds a source that ends early.
Probe CheckSource(const std::string& path) {
  Probe probe = ProbeSource(path);
  if (probe.failure != Failure::kNone)
    return probe;
  const auto ignore = [](std::span<const float>, std::string&) { return true; };
  if (!ForEachMonoBlock(FileOrigin(path), 0, probe.info.frames, ignore, probe.message))
    probe.failure = Failure::kSourceUnusable;
  return probe;
}

// Works from the numbers alone. With trimming there is no answer, because the bounds depend on the
// samples. The tests on rate and frames keep ResampledCount from dividing by 0 or taking a
// negative count.
std::optional<std::int64_t> ConvertedSampleCount(const SourceInfo& source,
                                                 const Settings& settings) {
  if (settings.trim_db || !CheckSettings(settings).empty() || source.rate_hz <= 0 ||
      source.frames < 0)
    return std::nullopt;
  return ResampledCount(source.frames, source.rate_hz, settings.rate_hz);
}

// Finds the length that Convert would expect, without converting. The result may exceed
// kMaxConvertedSamples, a limit that is applied in Convert.
SampleCount CountConvertedSamples(const std::string& path, const Settings& settings) {
  SampleCount count;
  if (std::string reason = CheckSettings(settings); !reason.empty()) {
    count.failure = Failure::kBadSettings;
    count.message = reason;
    return count;
  }
  Probe probe = ProbeSource(path);
  if (probe.failure != Failure::kNone) {
    count.failure = probe.failure;
    count.message = probe.message;
    return count;
  }
  std::int64_t begin = 0;
  std::int64_t end = probe.info.frames;
  if (settings.trim_db) {
    // Set before the scan, so it stays true if the scan fails.
    count.decoded = true;
    if (!FindSoundBounds(FileOrigin(path), *settings.trim_db, probe.info.frames, begin, end,
                         count.message)) {
      count.failure = Failure::kSourceUnusable;
      return count;
    }
  }
  count.samples = ResampledCount(end - begin, probe.info.rate_hz, settings.rate_hz);
  return count;
}

MemoryConversion ConvertToMemory(const std::string& path, const Settings& settings) {
  return ConvertOriginToMemory(FileOrigin(path), settings);
}

// `name` takes the place of a path in error messages. The origin is opened up to four times, once
// for each pass of Convert.
MemoryConversion ConvertBytesToMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                                      const Settings& settings) {
  return ConvertOriginToMemory(MemoryOrigin(bytes, name), settings);
}

ConversionReport ConvertToWaveFile(const std::string& source, const std::string& destination,
                                   const Settings& settings) {
  // The source is checked before the destination is touched, so a bad source leaves no trace.
  ConversionReport report;
  if (std::string reason = CheckSettings(settings); !reason.empty()) {
    report.failure = Failure::kBadSettings;
    report.message = reason;
    return report;
  }
  // Convert repeats the settings check and opens the source again; this first look exists so that
  // file.Open comes after it.
  Probe probe = ProbeSource(source);
  if (probe.failure != Failure::kNone) {
    report.failure = probe.failure;
    report.message = probe.message;
    return report;
  }
  CanonicalWaveFile file;
  if (std::string error; !file.Open(destination, error)) {
    report.failure = Failure::kOutputUnwritable;
    report.message = error;
    return report;
  }
  WaveFileSink sink(file);
  report = Convert(FileOrigin(source), settings, sink);
  if (!report.Ok())
    return report;  // the file's destructor discards what was written
  // If the commit fails, the report changes to a failure but keeps the counts of the finished
  // conversion.
  if (std::string error; !file.Commit(error)) {
    report.failure = Failure::kOutputUnwritable;
    report.message = error;
  }
  return report;
}

}  // namespace audioconv

// The source signal shares the conversion's reading and trimming, so what is measured is
// exactly what is converted.
namespace audioconv {

// Returns the mono samples at the source's own rate, with neither resampling nor gain applied.
SourceSignal ReadSourceSignal(const std::string& path, std::optional<double> trim_db) {
  SourceSignal signal;
  // Empties the samples kept so far, so a failed signal carries none, though its info may be
  // filled in.
  auto fail = [&signal](std::string message) {
    signal.failure = Failure::kSourceUnusable;
    signal.message = std::move(message);
    signal.samples = {};
    return signal;
  };
  const Probe probe = ProbeSource(path);
  if (probe.failure != Failure::kNone)
    return fail(probe.message);
  signal.info = probe.info;
  const SourceOrigin origin = FileOrigin(path);
  std::int64_t begin = 0;
  std::int64_t end = probe.info.frames;
  std::string error;
  if (trim_db && !FindSoundBounds(origin, *trim_db, probe.info.frames, begin, end, error))
    return fail(error);
  // Checked after trimming, so only the part that is kept counts, and before the reservation,
  // which it bounds.
  if (end - begin > kMaxSignalFrames)
    return fail(path + " is too long to be measured");
  signal.samples.reserve(static_cast<size_t>(end - begin));
  auto keep = [&signal](std::span<const float> block, std::string&) {
    signal.samples.insert(signal.samples.end(), block.begin(), block.end());
    return true;
  };
  if (!ForEachMonoBlock(origin, begin, end, keep, error))
    return fail(error);
  return signal;
}

// Handles a whole signal in one call. `input` must not be a view of `output`, which is cleared
// before anything is read.
bool ResampleSignal(std::span<const float> input, double input_rate, double output_rate,
                    std::vector<float>& output, std::string& error) {
  output.clear();
  // Written as a negated comparison so that a NaN rate is refused too.
  if (!(input_rate > 0.0) || !(output_rate > 0.0)) {
    error = "resampling needs two rates above 0 Hz";
    return false;
  }
  Resampler resampler;
  if (!resampler.Start(input_rate, output_rate, error, true))
    return false;
  // The flushed tail gets its own buffer and is appended, so it does not take the place of what
  // Process put in `output`.
  std::vector<float> block;
  if (!resampler.Process(input, output, error) || !resampler.Flush(block, error))
    return false;
  output.insert(output.end(), block.begin(), block.end());
  return true;
}

}  // namespace audioconv
