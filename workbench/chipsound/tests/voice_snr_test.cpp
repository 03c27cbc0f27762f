// The SNR column's number: against the source's swing around 128, over the source's samples
// only, with the infinite ends of exact and silent voices.
#include "chipsound/voice_snr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace workbench {
namespace {

using Samples = std::vector<std::uint8_t>;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct SnrCase {
  const char* name;
  Samples source;
  Samples decoded;
  double expected_db;
};

TEST(VoiceSnrDb, Table) {
  const SnrCase cases[] = {
      {"Identical", {0, 255, 128, 17}, {0, 255, 128, 17}, kInfinity},
      {"Empty", {}, {}, kInfinity},
      // Swing 64 (power 4096) against an error of 2 (power 4): 10 log10(1024).
      {"KnownRatio", {192, 64, 192, 64}, {194, 62, 190, 66}, 10.0 * std::log10(1024.0)},
      // Measured around 128, not around 0: a DC offset of the source is no signal.
      {"CentredOnSilence", {128, 128, 192, 64}, {129, 127, 192, 64}, 10.0 * std::log10(4096.0)},
      // The chip's padding after the source has nothing to compare with.
      {"PaddingIgnored", {192, 64}, {192, 64, 0, 255, 3}, kInfinity},
      // A missing decoded sample plays as silence.
      {"ShortDecodedIsSilence", {192, 64}, {192}, 10.0 * std::log10(2.0)},
      {"SilentSourceDecodedNoisy", {128, 128}, {128, 130}, -kInfinity},
  };
  for (const SnrCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double snr = VoiceSnrDb(c.source, c.decoded);
    if (std::isinf(c.expected_db))
      EXPECT_EQ(snr, c.expected_db);
    else
      EXPECT_NEAR(snr, c.expected_db, 1e-9);
  }
}

TEST(VoiceSnrDb, WeakBelowTwentyDecibels) {
  EXPECT_TRUE(IsWeakVoice(19.99));
  EXPECT_TRUE(IsWeakVoice(-kInfinity));
  EXPECT_FALSE(IsWeakVoice(kWeakVoiceDb));
  EXPECT_FALSE(IsWeakVoice(kInfinity));
}

}  // namespace
}  // namespace workbench
