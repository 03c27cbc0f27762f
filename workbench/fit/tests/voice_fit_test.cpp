// The fit over a project: only rates the chip plays exactly proposed, locks, the gauge's count
// of the fitted project, an 8-bit file becoming a converted item, the cache, and never worse
// than the best uniform setting on the smallest Q.
#include "fit/voice_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <sstream>

#include "chipdecode/chip_rates.h"
#include "fit/voice_quality.h"
#include "fit_test_files.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

using fit_testing::ConvertedItem;
using fit_testing::RawItem;

// Voices of different content and length, 8-bit files and converted sources, in two groups.
class FitProject {
 public:
  // The items end up at index 0 (a.wav), 1 (b.wav), 2 (the mute) and 3 (c.wav), and the tests rely
  // on that order. Since mutes are skipped, c.wav is project item 3 but voices[2]. Variant 0 gives
  // voices of 0.3, 0.45 and 0.21 seconds, so their weights in the mean differ.
  explicit FitProject(int variant) {
    project.SetGroupCount(2);
    const double seconds = 0.3 + 0.1 * (variant % 3);
    const std::string a = folder.File("a.wav");
    const std::string b = folder.File("b.wav");
    const std::string c = folder.File("c.wav");
    fit_testing::WriteEightBitVoice(a, 8000, seconds, 200.0 + 50 * variant, 2500.0);
    fit_testing::WriteTone(b, 22050, seconds * 1.5, 500.0 + 700.0 * variant);
    fit_testing::WriteEightBitVoice(c, 16000, seconds * 0.7, 400.0, 5000.0 - 300 * variant);
    project.AddItem(RawItem(project, a));
    project.AddItem(ConvertedItem(project, b, 8000));
    VoiceItem mute;
    mute.kind = VoiceKind::kMute;
    mute.mute_time = "250";
    project.AddItem(mute);
    project.AddItem(RawItem(project, c));
    project.AppendToGroup(0, 0);
    project.AppendToGroup(0, 1);
    project.AppendToGroup(1, 2);
    project.AppendToGroup(1, 3);
  }
  // The items hold paths into this folder, and measuring opens those paths again, so the fixture
  // must outlive each measure made from it.
  testing::ScratchFolder folder;
  VoiceProject project;
};

TEST(VoiceFitTest, FittedProjectUsesTheBytesTheGaugeCountsAndFits) {
  FitProject fixture(0);
  std::vector<VoiceCandidates> voices;
  std::string error;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, nullptr, voices, error)) << error;
  ASSERT_EQ(voices.size(), 3u) << "the mute is not a voice";
  // The present setting's Q is the one definition the column and the report use.
  for (const VoiceCandidates& voice : voices) {
    double q = 0.0;
    ASSERT_TRUE(ItemQuality(fixture.project, fixture.project.Item(voice.item_index), q, error))
        << error;
    EXPECT_EQ(voice.candidates[voice.current].q, q);
  }
  // Every voice's present setting is candidate `current` with the bytes the gauge shows now.
  for (const VoiceCandidates& voice : voices)
    EXPECT_EQ(voice.candidates[voice.current].bytes, fixture.project.Item(voice.item_index).size);
  for (std::int64_t size : {6000, 9000, 20000, 60000}) {
    const DeviceFit fit = SolveForDevice(fixture.project, voices, "600", size);
    ASSERT_TRUE(fit.solution) << size;
    const VoiceProject fitted = ApplyFit(fixture.project, voices, *fit.solution);
    EXPECT_EQ(MemoryUsage(fitted, "600"), fit.usage) << size;
    EXPECT_TRUE(EvaluateMemory(fit.usage, size).compile_enabled) << size;
    // Each fitted item is what the page would show for its settings.
    for (const VoiceCandidates& voice : voices) {
      const VoiceItem& item = fitted.Item(voice.item_index);
      if (item.conversion) {
        VoiceItem refilled = item;
        EXPECT_EQ(FillConvertedItem(fitted, item.path, *item.conversion, refilled), "");
        EXPECT_EQ(refilled.size, item.size) << item.path << " at " << size;
        EXPECT_EQ(refilled.sample_rate, item.sample_rate);
      }
    }
  }
  EXPECT_FALSE(SolveForDevice(fixture.project, voices, "600", 2000).solution);
}

TEST(VoiceFitTest, EightBitFileWhoseRateChangesBecomesAConvertedItem) {
  FitProject fixture(1);
  std::vector<VoiceCandidates> voices;
  std::string error;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, nullptr, voices, error)) << error;
  // A small chip: the 16000 Hz file cannot stay 8-bit PCM at its rate.
  const DeviceFit fit = SolveForDevice(fixture.project, voices, "600", 8000);
  ASSERT_TRUE(fit.solution);
  const VoiceProject fitted = ApplyFit(fixture.project, voices, *fit.solution);
  const VoiceItem& c = fitted.Item(3);
  ASSERT_TRUE(c.conversion);
  // The rate is stored twice, in the conversion and in the item, and ApplyFit has to keep the two
  // equal.
  EXPECT_EQ(static_cast<std::uint32_t>(c.conversion->rate_hz), c.sample_rate);
  EXPECT_LT(c.sample_rate, 16000u);
  // ApplyFit starts such an item from the default conversion, which leaves trimming unset, so a
  // change of rate does not also cut the voice.
  EXPECT_FALSE(c.conversion->trim_db);
  EXPECT_EQ(fitted.Item(2), fixture.project.Item(2)) << "the mute is untouched";
}

// 8-bit files at rates whose divider does not fit the chip's byte (3000 Hz wraps to 12,987 Hz,
// 1000 Hz to 4,310 Hz): shown as they are, but every proposal on any chip size is an exact chip
// rate.
TEST(VoiceFitTest, ProposesOnlyExactChipRatesForVoicesTheChipCannotPlay) {
  testing::ScratchFolder folder;
  VoiceProject project;
  project.SetGroupCount(1);
  const std::string slow = folder.File("slow.wav");
  const std::string slower = folder.File("slower.wav");
  fit_testing::WriteEightBitVoice(slow, 3000, 0.4, 300.0, 1000.0);
  fit_testing::WriteEightBitVoice(slower, 1000, 0.8, 100.0, 400.0);
  project.AddItem(RawItem(project, slow));
  project.AddItem(RawItem(project, slower));
  project.AppendToGroup(0, 0);
  project.AppendToGroup(0, 1);
  std::vector<VoiceCandidates> voices;
  std::string error;
  ASSERT_TRUE(MeasureFitCandidates(project, {}, nullptr, voices, error)) << error;
  const std::vector<int> exact = chipdecode::ExactChipRates(1, 1000000);
  for (const VoiceCandidates& voice : voices)
    EXPECT_FALSE(voice.candidates[voice.current].plays) << voice.candidates[voice.current].rate_hz;
  for (std::int64_t size : {5000, 9000, 40000}) {
    const DeviceFit fit = SolveForDevice(project, voices, "600", size);
    ASSERT_TRUE(fit.solution) << size;
    for (std::size_t v = 0; v < voices.size(); ++v) {
      const int rate = voices[v].candidates[fit.solution->chosen[v]].rate_hz;
      EXPECT_TRUE(std::find(exact.begin(), exact.end(), rate) != exact.end())
          << rate << " Hz on " << size;
    }
    if (fit.uniform) {
      EXPECT_TRUE(chipdecode::ChipPlaysRate(voices[0].candidates[fit.uniform->chosen[0]].rate_hz));
    }
    const VoiceProject fitted = ApplyFit(project, voices, *fit.solution);
    for (const VoiceItem& item : fitted.Items())
      EXPECT_TRUE(item.conversion && chipdecode::ChipPlaysRate(item.conversion->rate_hz));
  }
}

// The last check picks a device size whose budget, after taking off 17 and the fixed usage, is
// c.wav's size minus 1: one byte too few for the locked voice alone.
TEST(VoiceFitTest, LockedVoiceKeepsItsSettingEvenWhenNothingThenFits) {
  FitProject fixture(2);
  std::vector<VoiceCandidates> voices;
  std::string error;
  // Id 4 belongs to the fourth item added, c.wav at index 3. Locks go by item id, not by index.
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {ItemId{4}}, nullptr, voices, error)) << error;
  ASSERT_EQ(voices[2].candidates.size(), 1u);
  const DeviceFit fit = SolveForDevice(fixture.project, voices, "600", 12000);
  ASSERT_TRUE(fit.solution);
  const VoiceProject fitted = ApplyFit(fixture.project, voices, *fit.solution);
  // The whole item is compared: applying the locked candidate writes back the same type, rate and
  // size, and as the rate is unchanged no conversion is added.
  EXPECT_EQ(fitted.Item(3), fixture.project.Item(3));
  // Below the locked voice's own bytes nothing fits.
  EXPECT_FALSE(
      SolveForDevice(fixture.project, voices, "600",
                     FixedUsage(fixture.project, "600") + 17 + fixture.project.Item(3).size - 1)
          .solution);
}

TEST(VoiceFitTest, SecondMeasureComesFromTheCacheWithTheSameCandidates) {
  FitProject fixture(0);
  const QualityCache cache(fixture.folder.File("cache"));
  std::vector<VoiceCandidates> cold;
  std::vector<VoiceCandidates> warm;
  FitMeasureStats first;
  FitMeasureStats second;
  std::string error;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, &cache, cold, error, &first)) << error;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, &cache, warm, error, &second)) << error;
  EXPECT_GT(first.measured, 0);
  EXPECT_EQ(second.measured, 0);
  EXPECT_EQ(second.cached, first.measured + first.cached);
  ASSERT_EQ(cold.size(), warm.size());
  for (std::size_t v = 0; v < cold.size(); ++v) {
    ASSERT_EQ(cold[v].candidates.size(), warm[v].candidates.size());
    EXPECT_DOUBLE_EQ(cold[v].seconds, warm[v].seconds);
    for (std::size_t c = 0; c < cold[v].candidates.size(); ++c) {
      EXPECT_EQ(cold[v].candidates[c].q, warm[v].candidates[c].q);
      EXPECT_EQ(cold[v].candidates[c].bytes, warm[v].candidates[c].bytes);
    }
  }
  // Another compression format is another measure, not a stale one.
  fixture.project.SetCompression(1, [](const std::string&) { return 0u; });
  FitMeasureStats third;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, &cache, warm, error, &third)) << error;
  EXPECT_GT(third.measured, 0);
}

// Catches cached numbers trusted over the source: a forged sample count made the fit offer a
// voice of a few bytes, a forged source rate offered rates above the source's. Each forged
// entry is measured again and the candidates are those of the source.
TEST(VoiceFitTest, ForgedCacheEntriesAreMeasuredAgain) {
  const struct {
    const char* name;
    std::regex pattern;
    const char* replacement;
  } forgeries[] = {
      {"sample count 1", std::regex("^(q \\S+ \\S+ \\S+) \\d+$"), "$1 1"},
      {"source rate 2^30", std::regex("^ref (\\d+) \\d+$"), "ref $1 1073741824"},
      {"source length 1", std::regex("^ref \\d+ (\\d+)$"), "ref 1 $1"},
  };
  for (const auto& forgery : forgeries) {
    SCOPED_TRACE(forgery.name);
    FitProject fixture(1);
    const QualityCache cache(fixture.folder.File("cache"));
    std::vector<VoiceCandidates> honest;
    std::vector<VoiceCandidates> again;
    FitMeasureStats first;
    FitMeasureStats second;
    std::string error;
    ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, &cache, honest, error, &first)) << error;
    for (const auto& entry : std::filesystem::directory_iterator(fixture.folder.File("cache"))) {
      const std::string text = testing::ReadText(entry.path().string());
      std::istringstream lines(text);
      std::string forged;
      for (std::string line; std::getline(lines, line);)
        forged += std::regex_replace(line, forgery.pattern, forgery.replacement) + "\n";
      ASSERT_NE(forged, text);
      testing::WriteText(entry.path().string(), forged);
    }
    ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, &cache, again, error, &second)) << error;
    EXPECT_EQ(second.measured, first.measured);
    ASSERT_EQ(again.size(), honest.size());
    for (std::size_t v = 0; v < honest.size(); ++v) {
      EXPECT_DOUBLE_EQ(again[v].seconds, honest[v].seconds);
      ASSERT_EQ(again[v].candidates.size(), honest[v].candidates.size());
      for (std::size_t c = 0; c < honest[v].candidates.size(); ++c) {
        EXPECT_EQ(again[v].candidates[c].rate_hz, honest[v].candidates[c].rate_hz);
        EXPECT_EQ(again[v].candidates[c].samples, honest[v].candidates[c].samples);
      }
    }
  }
}

TEST(VoiceFitTest, ProgressIsToldPerVoiceAndAStopEndsTheMeasureBetweenVoices) {
  FitProject fixture(0);
  std::vector<VoiceCandidates> voices;
  std::string error;
  std::stop_source stop;
  std::vector<std::pair<std::size_t, std::size_t>> told;
  FitProgress progress;
  progress.stop = stop.get_token();
  // The callback runs inside the measure, after a voice is finished. Requesting the stop at the
  // second voice is noticed before the third one is begun.
  progress.on_voice = [&](std::size_t done, std::size_t total) {
    told.emplace_back(done, total);
    if (done == 2)
      stop.request_stop();
  };
  FitMeasureStats stats;
  EXPECT_FALSE(
      MeasureFitCandidates(fixture.project, {}, nullptr, voices, error, &stats, &progress));
  EXPECT_TRUE(stats.cancelled);
  // The total is 3 because the mute is not counted, and there is no {3, 3} because the third voice
  // never finished.
  EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}}));
}

// A voice whose file is damaged after it was added keeps its one present setting, is named,
// and counts in no Q; the others are measured and fitted.
TEST(VoiceFitTest, DamagedVoiceIsNamedAndLeftAsItIs) {
  FitProject fixture(0);
  const VoiceItem& tone = fixture.project.Item(1);
  testing::WriteText(tone.path, "RIFF garbage");
  std::vector<VoiceCandidates> voices;
  std::string error;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, nullptr, voices, error)) << error;
  ASSERT_EQ(voices.size(), 3u);
  const VoiceCandidates& damaged = voices[1];
  EXPECT_NE(damaged.unmeasured.find(tone.path), std::string::npos) << damaged.unmeasured;
  EXPECT_FALSE(damaged.Counts());
  ASSERT_EQ(damaged.candidates.size(), 1u);
  EXPECT_EQ(damaged.candidates[0].bytes, tone.size);
  EXPECT_EQ(damaged.candidates[0].rate_hz, 8000);
  EXPECT_GT(voices[0].candidates.size(), 2u) << "the others are measured";

  const DeviceFit fit = SolveForDevice(fixture.project, voices, "600", 65536);
  ASSERT_TRUE(fit.solution);
  const VoiceProject fitted = ApplyFit(fixture.project, voices, *fit.solution);
  EXPECT_EQ(fitted.Item(1), tone) << "left as it is";
  // The voice that limits the smallest Q is a measured one, and its Q is that smallest Q.
  const std::optional<std::size_t> limiting = LimitingVoice(voices, *fit.solution);
  ASSERT_TRUE(limiting);
  EXPECT_NE(*limiting, 1u);
  EXPECT_DOUBLE_EQ(voices[*limiting].candidates[fit.solution->chosen[*limiting]].q,
                   fit.solution->min_q);
}

// An item that no group plays gets its cheapest choice however many bytes are free, and its Q
// neither limits nor lifts the smallest and mean Q.
TEST(VoiceFitTest, ItemInNoGroupTakesItsCheapestChoiceAndCountsInNoQ) {
  FitProject fixture(1);
  const std::size_t spare = *fixture.project.AddItem(fixture.project.Item(1));
  std::vector<VoiceCandidates> voices;
  std::string error;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, nullptr, voices, error)) << error;
  ASSERT_EQ(voices.size(), 4u);
  const VoiceCandidates& unplayed = voices[3];
  EXPECT_EQ(unplayed.item_index, spare);
  EXPECT_FALSE(unplayed.played);
  ASSERT_EQ(unplayed.candidates.size(), 2u) << "its setting and its cheapest choice";
  const FitCandidate& cheapest = unplayed.candidates[unplayed.Cheapest()];
  EXPECT_EQ(cheapest.rate_hz, 4000);
  EXPECT_EQ(cheapest.kind, VoiceKind::kCompressed);

  const DeviceFit fit = SolveForDevice(fixture.project, voices, "600", 1 << 20);
  ASSERT_TRUE(fit.solution);
  EXPECT_EQ(fit.solution->chosen[3], unplayed.Cheapest());
  std::vector<VoiceCandidates> played(voices.begin(), voices.begin() + 3);
  const DeviceFit without = SolveForDevice(fixture.project, played, "600", 1 << 20);
  ASSERT_TRUE(without.solution);
  EXPECT_DOUBLE_EQ(fit.solution->min_q, without.solution->min_q);
  EXPECT_DOUBLE_EQ(fit.solution->mean_q, without.solution->mean_q);
  EXPECT_NE(LimitingVoice(voices, *fit.solution), std::optional<std::size_t>(3));
}

// The best uniform setting: every voice the same rate and type, the highest smallest Q that fits.
double BestUniformFloor(const std::vector<VoiceCandidates>& voices, std::int64_t budget) {
  std::map<std::pair<int, VoiceKind>, std::pair<std::int64_t, double>> settings;
  std::map<std::pair<int, VoiceKind>, int> count;
  for (const VoiceCandidates& voice : voices)
    for (const FitCandidate& candidate : voice.candidates) {
      auto& [bytes, floor] = settings
                                 .try_emplace({candidate.rate_hz, candidate.kind}, 0,
                                              std::numeric_limits<double>::infinity())
                                 .first->second;
      bytes += candidate.bytes;
      floor = std::min(floor, candidate.q);
      ++count[{candidate.rate_hz, candidate.kind}];
    }
  double best = -std::numeric_limits<double>::infinity();
  for (const auto& [setting, totals] : settings)
    if (count[setting] == static_cast<int>(voices.size()) && totals.first <= budget)
      best = std::max(best, totals.second);
  return best;
}

struct UniformCase {
  int variant;
  int compression;
  std::int64_t device_size;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the row in
// failure messages.
void PrintTo(const UniformCase& row, std::ostream* out) {
  *out << "project " << row.variant << ", format " << row.compression << ", " << row.device_size
       << " bytes";
}

class NeverWorseThanUniformTest : public ::testing::TestWithParam<UniformCase> {};

TEST_P(NeverWorseThanUniformTest, SmallestQualityAtLeastTheBestUniformSetting) {
  FitProject fixture(GetParam().variant);
  fixture.project.SetCompression(GetParam().compression, [](const std::string&) { return 0u; });
  std::vector<VoiceCandidates> voices;
  std::string error;
  ASSERT_TRUE(MeasureFitCandidates(fixture.project, {}, nullptr, voices, error)) << error;
  const std::int64_t size = GetParam().device_size;
  const DeviceFit fit = SolveForDevice(fixture.project, voices, "600", size);
  const double uniform = BestUniformFloor(voices, fit.budget);
  if (!fit.solution) {
    EXPECT_EQ(uniform, -std::numeric_limits<double>::infinity());
    return;
  }
  EXPECT_GE(fit.solution->min_q, uniform - 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Projects, NeverWorseThanUniformTest,
                         ::testing::Values(UniformCase{0, 0, 5000}, UniformCase{0, 1, 7000},
                                           UniformCase{1, 0, 9000}, UniformCase{1, 1, 12000},
                                           UniformCase{2, 0, 16000}, UniformCase{2, 1, 32768},
                                           UniformCase{0, 0, 65536}));

}  // namespace
}  // namespace workbench
