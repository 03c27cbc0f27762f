// The model against the judged set: 480 pairs of a source and a copy scored by an established
// listening model (tests/judged). KIT_QUALITY_SET in the environment names another copy; without
// the set the test fails, naming where it looked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audioconv/source_signal.h"
#include "quality/perceptual_quality.h"
#include "rank_correlation.h"

namespace {

// One row of judged.csv. ReadTable fills all but q, which the test writes once it has measured the
// copy; mos is the score q is ranked against.
struct Pair {
  std::string reference;
  std::string degraded;
  bool speech = false;
  double mos = 0.0;
  double q = 0.0;
};

// An empty environment variable counts as unset. The KIT_QUALITY_SET outside the quotes is a macro
// that supplies the default folder at compile time.
std::string SetFolder() {
  const char* given = std::getenv("KIT_QUALITY_SET");
  return given && *given ? given : KIT_QUALITY_SET;
}

// Only the order counts, not the scale: q of 1.2, 3.0, 4.5 against mos of 2, 3, 5 gives 1.0.
double Spearman(const std::vector<Pair>& pairs) {
  std::vector<double> q, mos;
  for (const Pair& p : pairs) {
    q.push_back(p.q);
    mos.push_back(p.mos);
  }
  return quality::SpearmanCorrelation(q, mos);
}

bool ReadTable(const std::string& folder, std::vector<Pair>& pairs) {
  std::ifstream csv(folder + "/judged.csv");
  std::string line;
  // The header must match to the character, so a missing file and a table with other columns both
  // end here, before fields could be read into the wrong places.
  if (!std::getline(csv, line) || line != "reference,degraded,kind,condition,mos")
    return false;
  while (std::getline(csv, line)) {
    std::stringstream fields(line);
    Pair p;
    std::string kind, condition, mos;
    std::getline(fields, p.reference, ',');
    std::getline(fields, p.degraded, ',');
    std::getline(fields, kind, ',');
    // Read only to step over the column, so that the next field is mos.
    std::getline(fields, condition, ',');
    std::getline(fields, mos, ',');
    p.speech = kind == "speech";
    p.mos = std::strtod(mos.c_str(), nullptr);
    pairs.push_back(p);
  }
  return true;
}

TEST(JudgedSet, RanksPairsAsTheListeningModelDoes) {
  const std::string folder = SetFolder();
  std::vector<Pair> pairs;
  ASSERT_TRUE(ReadTable(folder, pairs))
      << "no judged set at " << folder << "/judged.csv: set KIT_QUALITY_SET to its folder";
  ASSERT_EQ(pairs.size(), 480u);

  std::map<std::string, quality::Reference> references;
  for (Pair& p : pairs) {
    std::string error;
    // Several pairs share a source, so each one is read and prepared once, when its path first
    // turns up, and later pairs reuse it.
    auto [it, added] = references.try_emplace(p.reference);
    if (added) {
      const audioconv::SourceSignal source =
          audioconv::ReadSourceSignal(folder + "/" + p.reference, std::nullopt);
      ASSERT_TRUE(source.Ok()) << source.message;
      ASSERT_TRUE(
          it->second.Prepare({source.samples, static_cast<double>(source.info.rate_hz)}, error))
          << error;
      // No content kind is passed to Prepare, so this also checks the kind it detected against the
      // table's.
      EXPECT_EQ(it->second.GetContent() == quality::Content::kSpeech, p.speech) << p.reference;
    }
    const audioconv::SourceSignal copy =
        audioconv::ReadSourceSignal(folder + "/" + p.degraded, std::nullopt);
    ASSERT_TRUE(copy.Ok()) << copy.message;
    // Writes the score into the pair itself, which is why the loop takes pairs by reference; a
    // failure ends the test before an unmeasured q could be ranked.
    ASSERT_TRUE(
        it->second.Measure({copy.samples, static_cast<double>(copy.info.rate_hz)}, p.q, error))
        << p.degraded << ": " << error;
  }

  std::vector<Pair> speech, sounds;
  std::map<std::string, std::vector<Pair>> by_source;
  for (const Pair& p : pairs) {
    (p.speech ? speech : sounds).push_back(p);
    if (p.speech)
      by_source[p.reference].push_back(p);
  }
  // Each source counts equally here, however many copies it has. This shows whether copies of one
  // recording are ordered well, apart from differences between recordings that affect the pooled
  // figure.
  double within = 0.0;
  for (const auto& [source, its_pairs] : by_source)
    within += Spearman(its_pairs);
  within /= static_cast<double>(by_source.size());
  const double all_speech = Spearman(speech);
  const double other = Spearman(sounds);
  std::printf(
      "Spearman rank correlation with the judged scores: all speech %.3f, within each "
      "spoken source %.3f on average, other sounds %.3f\n",
      all_speech, within, other);
  EXPECT_GE(all_speech, 0.90);
  EXPECT_GE(within, 0.90);
  EXPECT_GE(other, 0.60);
}

}  // namespace
