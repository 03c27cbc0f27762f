// The shaped ADPCM search: better heard than the plain search where it is used, the standard
// encoder untouched, codes that the chip decodes in range on any input, any rate.
#include "chipencode/adpcm_shaping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "audioconv/audio_conversion.h"
#include "audioconv/source_signal.h"
#include "chipencode/adpcm_search.h"
#include "chipencode/encoders.h"
#include "quality/perceptual_quality.h"

namespace chipencode {
namespace {

constexpr int kBestQualityStates = 8;

std::vector<uint8_t> Decode(const std::vector<uint8_t>& codes) {
  AdpcmDecoder decoder;
  std::vector<uint8_t> played;
  for (uint8_t code : codes)
    played.push_back(static_cast<uint8_t>(decoder.Decode(code)));
  return played;
}

// Signals that push an adaptive-step coder and a feedback filter to their limits.
std::vector<uint8_t> Square(size_t count) {
  std::vector<uint8_t> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] = (i / 7) % 2 ? 255 : 0;
  return samples;
}

std::vector<uint8_t> Noise(size_t count) {
  std::vector<uint8_t> samples(count);
  uint32_t state = 12345;
  for (uint8_t& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<uint8_t>(state >> 24);
  }
  return samples;
}

std::vector<uint8_t> Tone(size_t count) {
  std::vector<uint8_t> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] =
        static_cast<uint8_t>(128 + std::lround(100 * std::sin(0.3 * static_cast<double>(i))));
  return samples;
}

TEST(AdpcmShaping, StandardEncoderIgnoresTheRate) {
  const std::vector<uint8_t> samples = Tone(3000);
  AdpcmEncoder encoder;
  std::vector<uint8_t> expected;
  for (uint8_t sample : samples)
    expected.push_back(encoder.Encode(sample));
  for (int32_t rate : {0, 4000, 8000, 20000})
    EXPECT_EQ(EncodeAdpcmCodes(samples, 0, rate), expected) << rate;
}

TEST(AdpcmShaping, UsedOnlyAtTheRatesWhereItHelps) {
  const std::vector<uint8_t> samples = Tone(2000);
  for (int32_t rate : {0, -8000, 4000, 12500, 20000, std::numeric_limits<int32_t>::max()})
    EXPECT_EQ(EncodeAdpcmCodes(samples, kBestQualityStates, rate),
              EncodeAdpcmCodes(samples, kBestQualityStates))
        << rate;
  EXPECT_NE(EncodeAdpcmCodes(samples, kBestQualityStates, 8000),
            EncodeAdpcmCodes(samples, kBestQualityStates));
}

struct Hostile {
  const char* name;
  std::vector<uint8_t> samples;
  int32_t rate;
};

// One code per sample across the search's blocks, never further from the source (by the shaped
// measure) than the standard encoder, and finite filters whatever the input and rate.
TEST(AdpcmShaping, HostileInputsGiveOneDecodableCodePerSample) {
  const Hostile cases[] = {
      {"empty", {}, 8000},
      {"one sample", {0}, 8000},
      {"silence", std::vector<uint8_t>(5000, 128), 8000},
      {"full-scale square", Square(9000), 5000},
      {"noise", Noise(10000), 10000},
      {"tone at a nonsense rate", Tone(3000), -1},
      {"tone at the largest rate", Tone(3000), std::numeric_limits<int32_t>::max()},
  };
  for (const Hostile& row : cases) {
    SCOPED_TRACE(row.name);
    const SpectralWeighting weighting(row.samples, row.rate);
    const std::vector<uint8_t> shaped =
        ShapedSearchCodes(row.samples, kBestQualityStates, weighting);
    ASSERT_EQ(shaped.size(), row.samples.size());
    for (uint8_t code : shaped)
      ASSERT_LT(code, 16);
    EXPECT_TRUE(std::isfinite(WeightedSquaredError(row.samples, shaped, weighting)));
    // Where it is used, the result is never further from the source than the standard codes.
    const SpectralWeighting used(row.samples, 8000);
    EXPECT_LE(WeightedSquaredError(row.samples, EncodeAdpcmCodes(row.samples, 8, 8000), used),
              WeightedSquaredError(row.samples, EncodeAdpcmCodes(row.samples, 0), used));
  }
}

// Without weighting the shaped search is the plain search's problem: its plain error must be
// that of a working search, no worse than the standard encoder's.
TEST(AdpcmShaping, FlatWeightingSearchesAsWellAsThePlainSearch) {
  const std::vector<uint8_t> samples = Tone(10000);
  const std::vector<uint8_t> flat =
      ShapedSearchCodes(samples, kBestQualityStates, SpectralWeighting::Fixed(0.0f));
  EXPECT_LE(AdpcmSquaredError(samples, flat),
            AdpcmSquaredError(samples, EncodeAdpcmCodes(samples, 0)));
  EXPECT_LE(static_cast<double>(AdpcmSquaredError(samples, flat)),
            1.02 * static_cast<double>(
                       AdpcmSquaredError(samples, EncodeAdpcmCodes(samples, kBestQualityStates))));
}

double Q(const quality::Reference& reference, const std::vector<uint8_t>& played, int rate) {
  std::vector<float> copy;
  for (uint8_t sample : played)
    copy.push_back((static_cast<float>(sample) - 128.0f) / 128.0f);
  double mos = 0.0;
  std::string error;
  EXPECT_TRUE(reference.Measure({copy, static_cast<double>(rate)}, mos, error)) << error;
  return mos;
}

// A spoken prompt as the kit converts it, at a rate where the shaping is used: a listener
// (by Q) hears the shaped search's codes as clearly better than the plain search's.
TEST(AdpcmShaping, RaisesQOfSpeech) {
  const std::string path = KIT_SHAPING_SPEECH;
  const audioconv::SourceSignal source = audioconv::ReadSourceSignal(path, std::nullopt);
  ASSERT_TRUE(source.Ok()) << source.message;
  quality::Reference reference;
  std::string error;
  ASSERT_TRUE(reference.Prepare({source.samples, static_cast<double>(source.info.rate_hz)}, error))
      << error;
  for (int rate : {5000, 8000}) {
    SCOPED_TRACE(rate);
    audioconv::Settings settings;
    settings.rate_hz = rate;
    const audioconv::MemoryConversion voice = audioconv::ConvertToMemory(path, settings);
    ASSERT_TRUE(voice.report.Ok()) << voice.report.message;
    const double plain =
        Q(reference, Decode(EncodeAdpcmCodes(voice.samples, kBestQualityStates)), rate);
    const double shaped =
        Q(reference, Decode(EncodeAdpcmCodes(voice.samples, kBestQualityStates, rate)), rate);
    std::printf("Q at %d Hz: plain search %.3f, shaped %.3f\n", rate, plain, shaped);
    EXPECT_GE(shaped, plain + 0.03);
  }
}

}  // namespace
}  // namespace chipencode
