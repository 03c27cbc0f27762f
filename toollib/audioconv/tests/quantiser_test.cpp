// The 8-bit requantiser alone: where rounding puts each level, what clips, and the shape of
// the dither.
#include "quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace audioconv {
namespace {

// Catches an off-by-one around silence (128), a scale of 127 instead of 128 steps, and
// clipping that wraps around instead of stopping at 0 and 255.
TEST(Quantiser, RoundsToTheNearestStepAndClips) {
  struct Case {
    float sample;
    std::uint8_t byte;
    bool clipped;
  };
  const Case cases[] = {
      {0.0f, 128, false},         {1.0f / 128, 129, false}, {-1.0f / 128, 127, false},
      {0.4f / 128, 128, false},   {0.6f / 128, 129, false}, {-0.6f / 128, 127, false},
      {127.0f / 128, 255, false}, {-1.0f, 0, false},        {1.0f, 255, true},
      {3.0f, 255, true},          {-3.0f, 0, true},         {0.5f, 192, false},
  };
  for (const Case& c : cases) {
    Quantiser quantiser(false, 1.0);
    std::vector<std::uint8_t> bytes;
    quantiser.Quantise(std::span(&c.sample, 1), bytes);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0], c.byte) << c.sample;
    EXPECT_EQ(quantiser.Clipped(), c.clipped ? 1 : 0) << c.sample;
  }
}

TEST(Quantiser, GainScalesBeforeRounding) {
  Quantiser quantiser(false, 2.0);
  std::vector<std::uint8_t> bytes;
  const float samples[] = {0.25f, -0.75f};
  quantiser.Quantise(samples, bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{192, 0}));
  EXPECT_EQ(quantiser.Clipped(), 1);
}

// TPDF dither of one step peak just above silence lands on 127, 128 or 129, three quarters of
// the time on 128 and evenly on either side. Catches rectangular dither (one half on 128),
// dither of the wrong width, a bias, and a generator that is not reseeded per conversion.
TEST(Quantiser, TriangularDitherAroundSilence) {
  const std::vector<float> silence(200000, 1e-7f);
  Quantiser quantiser(true, 1.0);
  std::vector<std::uint8_t> bytes;
  quantiser.Quantise(silence, bytes);
  std::map<int, int> counts;
  for (std::uint8_t byte : bytes)
    ++counts[byte];
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_NEAR(counts[128] / 200000.0, 0.75, 0.005);
  EXPECT_NEAR(counts[127] / 200000.0, 0.125, 0.005);
  EXPECT_NEAR(counts[129] / 200000.0, 0.125, 0.005);

  Quantiser again(true, 1.0);
  std::vector<std::uint8_t> repeated;
  again.Quantise(silence, repeated);
  EXPECT_EQ(repeated, bytes);
}

// Catches dither added where nothing is requantised: digital silence would hiss and an 8-bit
// source would come back noisier than it went in.
TEST(Quantiser, SamplesOnALevelAreNotDithered) {
  std::vector<float> levels;
  for (int level = -128; level < 128; ++level)
    levels.push_back(static_cast<float>(level) / 128.0f);
  levels.insert(levels.end(), 1000, 0.0f);
  Quantiser quantiser(true, 1.0);
  std::vector<std::uint8_t> bytes;
  quantiser.Quantise(levels, bytes);
  ASSERT_EQ(bytes.size(), levels.size());
  for (size_t i = 0; i < 256; ++i)
    EXPECT_EQ(bytes[i], i);
  EXPECT_EQ(std::count(bytes.begin() + 256, bytes.end(), 128), 1000);
}

}  // namespace
}  // namespace audioconv
