// Fits the quality model's constants to a judged set: reads judged.csv, measures every pair's
// similarity with the model's constants (each may be overridden: speech.range_db=50), prints the
// rank correlations and the logistic mapping that fits the scores best in least squares.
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
#include "quality_model.h"
#include "rank_correlation.h"

namespace {

struct Pair {
  std::string reference, degraded, source;
  bool speech = true;
  double mos = 0.0;
  double similarity = 0.0;
};

// Tries a grid of slopes and centres and keeps the pair with the least squared error over one kind
// of content. With no pairs of that kind the error stays 0 and the first grid point wins.
void FitLogistic(const std::vector<Pair>& pairs, bool speech) {
  double best = 1e300, best_slope = 0, best_centre = 0;
  for (double slope = 1; slope <= 60; slope += 0.5) {
    for (double centre = 0.0; centre <= 1.2; centre += 0.002) {
      // With a ceiling: an exact copy (similarity 1) scores it.
      if (const char* top = std::getenv("TOP"))
        centre = 1.0 + std::log(4.0 / (std::atof(top) - 1.0) - 1.0) / slope;
      // The environment variable TOP solves the curve for its centre, leaving one candidate per
      // slope. TOP=4.8 with slope 7 gives 4 / 3.8 - 1 = 0.0526, whose logarithm is -2.944, so the
      // centre is 1 - 2.944 / 7 = 0.5794.
      double err = 0;
      for (const Pair& p : pairs) {
        if (p.speech != speech)
          continue;
        const double m = 1 + 4 / (1 + std::exp(-slope * (p.similarity - centre)));
        err += (m - p.mos) * (m - p.mos);
      }
      if (err < best && std::isfinite(err)) {
        best = err;
        best_slope = slope;
        best_centre = centre;
      }
      if (std::getenv("TOP"))
        break;
    }
  }
  // The divisor is fixed at 320 speech pairs or 160 others, so the printed rms holds for a set of
  // exactly that make-up.
  std::printf("%s mapping: slope %.2f centre %.4f rms %.3f\n", speech ? "speech" : "sound",
              best_slope, best_centre, std::sqrt(best / 160.0 / (speech ? 2 : 1)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quality_tune SET_DIR [speech.KEY=VALUE|sound.KEY=VALUE]...\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The word "detect" in place of a directory prints the content features of the files named after
  // it and measures no pairs.
  if (dir == "detect") {
    for (int i = 2; i < argc; ++i) {
      const auto s = audioconv::ReadSourceSignal(argv[i], std::nullopt);
      const auto f =
          quality::MeasureContentFeatures({s.samples, static_cast<double>(s.info.rate_hz)});
      std::printf("%-40s %.2fs voiced %.2f gliding %.2f runs/s %.2f rising %.2f\n", argv[i],
                  f.seconds, f.voiced, f.gliding, f.voiced_runs_per_s, f.rising);
    }
    return 0;
  }
  quality::ModelMode speech = quality::ModeOf(quality::Content::kSpeech);
  quality::ModelMode sound = quality::ModeOf(quality::Content::kSound);
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    const auto dot = arg.find('.');
    const auto eq = arg.find('=');
    // For speech.range_db=50 the dot is at 6 and the equals sign at 15, so the key is the 8
    // characters from 7 and the value starts at 16. Any prefix other than "speech" changes the
    // sound mode.
    quality::ModelMode& m = arg.substr(0, dot) == "speech" ? speech : sound;
    const std::string key = arg.substr(dot + 1, eq - dot - 1);
    const double v = std::atof(arg.c_str() + eq + 1);
    // The slope and centre have no key because the similarity does not depend on them. A new
    // frame_length must still be a power of two.
    if (key == "rate_hz")
      m.rate_hz = v;
    else if (key == "frame_length")
      m.frame_length = static_cast<std::size_t>(v);
    else if (key == "bands")
      m.bands = static_cast<std::size_t>(v);
    else if (key == "low_hz")
      m.low_hz = v;
    else if (key == "high_hz")
      m.high_hz = v;
    else if (key == "range_db")
      m.range_db = static_cast<float>(v);
    else if (key == "audibility_power")
      m.audibility_power = v;
    else if (key == "max_lag_s")
      m.max_lag_s = v;
    else {
      std::fprintf(stderr, "unknown key %s\n", key.c_str());
      return 2;
    }
  }
  std::ifstream csv(dir + "/judged.csv");
  std::string line;
  // The first line holds the column names and is dropped.
  std::getline(csv, line);
  std::vector<Pair> pairs;
  while (std::getline(csv, line)) {
    std::stringstream fields(line);
    Pair p;
    std::string kind, condition, mos;
    std::getline(fields, p.reference, ',');
    std::getline(fields, p.degraded, ',');
    std::getline(fields, kind, ',');
    // The condition is read only to step past its column to the score.
    std::getline(fields, condition, ',');
    std::getline(fields, mos, ',');
    p.speech = kind == "speech";
    p.mos = std::atof(mos.c_str());
    p.source = p.reference;
    pairs.push_back(p);
  }
  std::map<std::string, std::unique_ptr<quality::ReferenceState>> refs;
  for (Pair& p : pairs) {
    std::string error;
    // Each reference is prepared once, when its first pair is met, and that pair's kind decides
    // the mode for all later pairs sharing the file.
    auto& ref = refs[p.reference];
    if (!ref) {
      const auto s = audioconv::ReadSourceSignal(dir + "/" + p.reference, std::nullopt);
      ref = std::make_unique<quality::ReferenceState>(
          p.speech ? quality::Content::kSpeech : quality::Content::kSound,
          p.speech ? speech : sound);
      if (!quality::PrepareState({s.samples, static_cast<double>(s.info.rate_hz)}, *ref, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
    }
    const auto d = audioconv::ReadSourceSignal(dir + "/" + p.degraded, std::nullopt);
    if (!quality::MeasureSimilarity(*ref, {d.samples, static_cast<double>(d.info.rate_hz)},
                                    p.similarity, error)) {
      std::fprintf(stderr, "%s: %s\n", p.degraded.c_str(), error.c_str());
      return 1;
    }
  }
  // Ranks alone matter here, so the raw similarity can be compared with the scores without the
  // logistic mapping, which keeps order.
  auto corr = [&](auto filter) {
    std::vector<double> a, b;
    for (const Pair& p : pairs)
      if (filter(p)) {
        a.push_back(p.similarity);
        b.push_back(p.mos);
      }
    return quality::SpearmanCorrelation(a, b);
  };
  double within = 0;
  int sources = 0;
  for (const auto& entry : refs) {
    const std::string& name = entry.first;
    if (entry.second->content != quality::Content::kSpeech)
      continue;
    // One correlation per speech source, averaged below as "within", shows how well copies of the
    // same source are ordered, apart from differences between sources that affect the pooled
    // figure.
    const double c = corr([&](const Pair& p) { return p.reference == name; });
    std::printf("  %s %.3f\n", name.c_str(), c);
    within += c;
    ++sources;
  }
  for (const auto& entry : refs) {
    const std::string& name = entry.first;
    if (entry.second->content == quality::Content::kSound)
      std::printf("  %s %.3f\n", name.c_str(),
                  corr([&](const Pair& p) { return p.reference == name; }));
  }
  std::printf("speech all %.3f  within %.3f  sounds %.3f\n",
              corr([](const Pair& p) { return p.speech; }), within / sources,
              corr([](const Pair& p) { return !p.speech; }));
  // FIT in the environment adds the curve fitting, and DUMP prints each pair's similarity and
  // score.
  if (std::getenv("FIT")) {
    FitLogistic(pairs, true);
    FitLogistic(pairs, false);
  }
  if (std::getenv("DUMP"))
    for (const Pair& p : pairs)
      std::printf("%s %.4f %.3f\n", p.degraded.c_str(), p.similarity, p.mos);
  return 0;
}
