#include "quality/perceptual_quality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using quality::Content;

constexpr double kRate = 22050.0;

std::vector<float> Tone(double seconds, double hz, double rate = kRate) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    out[i] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * hz * t) +
                                0.1 * std::sin(2.0 * std::numbers::pi * 3.0 * hz * t));
  }
  return out;
}

// A deterministic white noise at `level` of full scale added to `signal`.
std::vector<float> WithNoise(std::vector<float> signal, double level) {
  std::uint32_t state = 12345;
  for (float& s : signal) {
    state = state * 1664525u + 1013904223u;
    s += static_cast<float>(level * (static_cast<double>(state) / 4294967296.0 - 0.5));
  }
  return signal;
}

// Every other sample of `signal`, at half its rate: loses the upper half of the band.
std::vector<float> Halved(const std::vector<float>& signal) {
  std::vector<float> out;
  for (std::size_t i = 0; i + 1 < signal.size(); i += 2)
    out.push_back(0.5f * (signal[i] + signal[i + 1]));
  return out;
}

double Mos(const std::vector<float>& source, const std::vector<float>& copy, Content content,
           double copy_rate = kRate) {
  quality::Reference reference;
  std::string error;
  EXPECT_TRUE(reference.Prepare({source, kRate}, content, error)) << error;
  double mos = 0.0;
  EXPECT_TRUE(reference.Measure({copy, copy_rate}, mos, error)) << error;
  return mos;
}

// The scale's order for both kinds: an exact copy on top, then light noise, heavy noise, and a
// copy that plays nothing at the bottom; for a 0.14 s beep as for a 4 s tone.
TEST(PerceptualQuality, OrdersCopiesFromExactToSilentForShortAndLongSounds) {
  for (const double seconds : {0.14, 4.0}) {
    for (const Content content : {Content::kSpeech, Content::kSound}) {
      SCOPED_TRACE(testing::Message() << seconds << " s, content " << static_cast<int>(content));
      const std::vector<float> source = Tone(seconds, 440.0);
      const double exact = Mos(source, source, content);
      const double light = Mos(source, WithNoise(source, 0.002), content);
      const double heavy = Mos(source, WithNoise(source, 0.2), content);
      const double silent = Mos(source, std::vector<float>(source.size(), 0.0f), content);
      EXPECT_NEAR(exact, quality::kExactCopyMos, 0.01);
      EXPECT_GT(exact, light);
      EXPECT_GT(light, heavy + 0.3);
      EXPECT_GT(heavy, silent);
      EXPECT_LT(silent, 2.5);
      EXPECT_GE(silent, quality::kWorstMos);
    }
  }
}

// A copy at another rate is resampled, a copy at another level is heard at the source's level,
// a copy that is late by a millisecond is aligned: none of them is a loss.
TEST(PerceptualQuality, IgnoresRateLevelAndSmallDelay) {
  const std::vector<float> source = Tone(1.0, 300.0);
  std::vector<float> quieter = source;
  for (float& s : quieter)
    s *= 0.5f;
  std::vector<float> late(22, 0.0f);
  late.insert(late.end(), source.begin(), source.end());
  for (const Content content : {Content::kSpeech, Content::kSound}) {
    EXPECT_GT(Mos(source, Halved(source), content, kRate / 2.0), 4.5);
    EXPECT_NEAR(Mos(source, quieter, content), quality::kExactCopyMos, 0.01);
    EXPECT_GT(Mos(source, late, content), 4.5);
  }
}

// A band limit costs a tone with overtones far above the limit.
TEST(PerceptualQuality, BandLimitCostsWhatItRemoves) {
  const std::vector<float> bright = WithNoise(Tone(1.0, 2000.0), 0.3);
  const std::vector<float> dull = Halved(Halved(Halved(bright)));
  EXPECT_LT(Mos(bright, dull, Content::kSound, kRate / 8.0), 3.5);
}

TEST(PerceptualQuality, SilentOrEmptySourceAndTinyCopiesAreMeasured) {
  const std::vector<float> silence(1000, 0.0f);
  const std::vector<float> tone = Tone(1.0, 440.0);
  EXPECT_DOUBLE_EQ(Mos(silence, tone, Content::kSound), quality::kExactCopyMos);
  EXPECT_DOUBLE_EQ(Mos({}, tone, Content::kSpeech), quality::kExactCopyMos);
  const std::vector<float> blip = Tone(0.003, 1000.0);
  const double mos = Mos(blip, blip, Content::kSound);
  EXPECT_GE(mos, quality::kWorstMos);
  EXPECT_LE(mos, quality::kExactCopyMos);
  EXPECT_LT(Mos(tone, {}, Content::kSpeech), 2.0);
}

TEST(PerceptualQuality, RefusesBadInputWithAReason) {
  const std::vector<float> tone = Tone(0.2, 440.0);
  std::vector<float> broken = tone;
  broken[7] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> source;
    double source_rate;
    std::vector<float> copy;
    double copy_rate;
    const char* reason;
  };
  const Case cases[] = {
      {tone, 0.0, tone, kRate, "the source has no valid sample rate"},
      {tone, -kRate, tone, kRate, "the source has no valid sample rate"},
      {tone, std::numeric_limits<double>::infinity(), tone, kRate,
       "the source has no valid sample rate"},
      {broken, kRate, tone, kRate, "the source holds a sample that is not a number"},
      {tone, kRate, tone, std::numeric_limits<double>::quiet_NaN(),
       "the copy has no valid sample rate"},
      {tone, kRate, broken, kRate, "the copy holds a sample that is not a number"},
      {tone, 1.0, tone, kRate, "the sound is too long to measure (more than an hour)"},
  };
  for (const Case& c : cases) {
    double mos = -1.0;
    std::string error;
    EXPECT_FALSE(quality::MeasureMos({c.source, c.source_rate}, {c.copy, c.copy_rate}, mos, error));
    EXPECT_EQ(error, c.reason);
  }
  quality::Reference unprepared;
  double mos = 0.0;
  std::string error;
  EXPECT_FALSE(unprepared.Measure({tone, kRate}, mos, error));
  EXPECT_EQ(error, "the source was not prepared");
}

// Notes, beeps, noise and sweeps are not speech (speech is checked on recordings in the judged
// set's test).
TEST(PerceptualQuality, DetectsSteadySoundsAsSounds) {
  std::vector<float> sweep(static_cast<std::size_t>(kRate));
  double phase = 0.0;
  for (std::size_t i = 0; i < sweep.size(); ++i) {
    phase += 2.0 * std::numbers::pi * (100.0 + 2000.0 * static_cast<double>(i) / kRate) / kRate;
    sweep[i] = static_cast<float>(0.5 * std::sin(phase));
  }
  const std::vector<std::vector<float>> sounds = {
      Tone(0.14, 1500.0), Tone(2.0, 220.0), WithNoise(std::vector<float>(22050, 0.0f), 0.5), sweep};
  for (const std::vector<float>& sound : sounds)
    EXPECT_EQ(quality::DetectContent({sound, kRate}), Content::kSound);
}

}  // namespace
