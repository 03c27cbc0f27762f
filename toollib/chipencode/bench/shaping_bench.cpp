// Noise shaping against Q: for each source of a judged set (SET_DIR/reference, converted by the
// kit), at every exact chip rate from 4000 to 20000 Hz and each voice type, the mean Q of the
// encoder as it was ("before") and of each variant at the same bytes. Prints
// type,rate,variant,before,after,difference. Run by hand:
//   shaping_bench SET_DIR [THREADS]
//
// - ADPCM, before: the plain search of "Best quality". best-quality: what that choice encodes
//   now (the shaped search where ShapingHelpsAt the rate). lpcG1/G2: the search weighted by
//   the source's short-time LPC envelope A(z/g1) / A(z/g2) at every rate; staticC: weighted by
//   the fixed 1 - c z^-1.
// - u-Law, before: the chip's encode table. nearest: the nearest decoded level; static and lpc:
//   an error-feedback loop whose noise transfer is the inverse of those weightings.
// - 8-bit PCM, before: the conversion's triangular dither, redone on the resampled source
//   (kit: the conversion's own bytes, as a check). round: rounding; static and lpc: error
//   feedback. The WAV file's bytes are the chip's, so only the conversion can shape them.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audioconv/audio_conversion.h"
#include "audioconv/source_signal.h"
#include "chipencode/adpcm_search.h"
#include "chipencode/adpcm_shaping.h"
#include "chipencode/encoders.h"
#include "quality/perceptual_quality.h"

namespace {

constexpr int kRates[] = {4000, 5000, 6250, 8000, 10000, 12500, 15625, 20000};
constexpr int kSearchStates = 8;  // the workbench's "Best quality"

using Bytes = std::vector<uint8_t>;
using chipencode::SpectralWeighting;
using chipencode::WeightingHistory;

Bytes DecodeAdpcm(const Bytes& codes) {
  chipencode::AdpcmDecoder decoder;
  Bytes out;
  for (uint8_t code : codes)
    out.push_back(static_cast<uint8_t>(decoder.Decode(code)));
  return out;
}

const chipencode::Eq01Tables& Tables() {
  static const chipencode::Eq01Tables kTables = [] {
    chipencode::Eq01Tables t;
    chipencode::build_eq01_tables(5, 26, t);
    return t;
  }();
  return kTables;
}

// u-Law with error feedback: the code whose level lies nearest the sample plus the shaped past
// error, so that the noise is N(z) e with N = zeros / poles. No weighting: plain nearest level.
Bytes UlawShaped(const Bytes& samples, const SpectralWeighting* noise) {
  const auto& t = Tables();
  Bytes out;
  WeightingHistory history;
  for (size_t n = 0; n < samples.size(); ++n) {
    double target = samples[n];
    if (noise != nullptr)
      target += history.Past(noise->Zeros(n), noise->Poles(n));
    int best = 0;
    for (int code = 1; code < 32; ++code)
      if (std::abs(t.decode[static_cast<size_t>(code)] - target) <
          std::abs(t.decode[static_cast<size_t>(best)] - target))
        best = code;
    const double y = t.decode[static_cast<size_t>(best)];
    if (noise != nullptr) {
      const double e = y - target;
      const double shaped = y - samples[n];
      history.Push(static_cast<float>(e), static_cast<float>(shaped));
    }
    out.push_back(static_cast<uint8_t>(y));
  }
  return out;
}

Bytes UlawStandard(const Bytes& samples) {
  Bytes out;
  for (uint8_t s : samples)
    out.push_back(Tables().decode[Tables().encode[s]]);
  return out;
}

// 8-bit requantisation of the resampled source: TPDF dither as the conversion does it, or
// error feedback with noise transfer N.
Bytes Requantise(const std::vector<float>& x, const SpectralWeighting* noise) {
  Bytes out;
  WeightingHistory history;
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto uniform = [&] {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  };
  for (size_t n = 0; n < x.size(); ++n) {
    const double level = x[n] * 128.0;
    double target = level;
    if (noise == nullptr)
      target += uniform() - uniform();
    else
      target += history.Past(noise->Zeros(n), noise->Poles(n));
    const double y = std::clamp(std::floor(target + 0.5), -128.0, 127.0);
    if (noise != nullptr)
      history.Push(static_cast<float>(y - target), static_cast<float>(y - level));
    out.push_back(static_cast<uint8_t>(y + 128));
  }
  return out;
}

struct Source {
  std::string name;
  quality::Reference heard;
  std::vector<float> signal;
  int rate = 0;
};

double Q(const Source& source, const Bytes& played, int rate) {
  std::vector<float> copy(played.size());
  std::transform(played.begin(), played.end(), copy.begin(),
                 [](uint8_t s) { return (static_cast<float>(s) - 128.0f) / 128.0f; });
  double mos = 0.0;
  std::string error;
  if (!source.heard.Measure({copy, static_cast<double>(rate)}, mos, error)) {
    std::fprintf(stderr, "%s: %s\n", source.name.c_str(), error.c_str());
    std::exit(1);
  }
  return mos;
}

std::string Text(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%+.2f", static_cast<double>(value));
  return text;
}

constexpr std::pair<float, float> kGammas[] = {{0.9f, 0.6f}, {0.95f, 0.6f}, {0.94f, 0.8f}};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shaping_bench SET_DIR [THREADS]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "reference"))
    paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());

  // key: type, rate, variant -> Q per source
  std::map<std::tuple<std::string, int, std::string>, std::vector<double>> scores;
  std::mutex lock;
  std::atomic<size_t> next{0};
  const size_t jobs = paths.size() * std::size(kRates);
  auto work = [&] {
    for (size_t job; (job = next++) < jobs;) {
      const auto& path = paths[job / std::size(kRates)];
      const int rate = kRates[job % std::size(kRates)];
      Source source;
      source.name = path.stem().string();
      auto signal = audioconv::ReadSourceSignal(path.string(), std::nullopt);
      std::string error;
      if (!signal.Ok() || !source.heard.Prepare(
                              {signal.samples, static_cast<double>(signal.info.rate_hz)}, error)) {
        std::fprintf(stderr, "%s: %s%s\n", path.c_str(), signal.message.c_str(), error.c_str());
        std::exit(1);
      }
      audioconv::Settings settings;
      settings.rate_hz = rate;
      auto converted = audioconv::ConvertToMemory(path.string(), settings);
      if (!converted.report.Ok()) {
        std::fprintf(stderr, "%s\n", converted.report.message.c_str());
        std::exit(1);
      }
      const Bytes& input = converted.samples;
      auto add = [&](const std::string& type, const std::string& variant, const Bytes& played) {
        const double q = Q(source, played, rate);
        std::lock_guard guard(lock);
        scores[{type, rate, variant}].push_back(q);
      };
      auto adpcm = [&](const std::string& variant, const Bytes& codes) {
        add("adpcm", variant, DecodeAdpcm(codes));
      };
      adpcm("before", chipencode::EncodeAdpcmCodes(input, kSearchStates));
      adpcm("best-quality", chipencode::EncodeAdpcmCodes(input, kSearchStates, rate));
      for (float c : {-0.5f, 0.5f})
        adpcm("static" + Text(c),
              chipencode::ShapedSearchCodes(input, kSearchStates, SpectralWeighting::Fixed(c)));
      for (auto [g1, g2] : kGammas)
        adpcm("lpc" + Text(g1) + "/" + Text(g2),
              chipencode::ShapedSearchCodes(input, kSearchStates,
                                            SpectralWeighting(input, rate, g1, g2)));

      add("ulaw", "before", UlawStandard(input));
      add("ulaw", "nearest", UlawShaped(input, nullptr));
      for (float c : {-0.5f, 0.5f}) {
        const SpectralWeighting noise = SpectralWeighting::Fixed(c);
        add("ulaw", "static" + Text(c), UlawShaped(input, &noise));
      }
      for (auto [g1, g2] : kGammas) {
        const SpectralWeighting noise = SpectralWeighting(input, rate, g1, g2).Inverse();
        add("ulaw", "lpc" + Text(g1) + "/" + Text(g2), UlawShaped(input, &noise));
      }

      std::vector<float> resampled;
      if (!audioconv::ResampleSignal(signal.samples, signal.info.rate_hz, rate, resampled, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
      }
      add("pcm", "before", Requantise(resampled, nullptr));
      add("pcm", "kit", input);
      {
        const SpectralWeighting flat = SpectralWeighting::Fixed(0.0f);
        add("pcm", "round", Requantise(resampled, &flat));
      }
      for (float c : {-0.5f, 0.5f}) {
        const SpectralWeighting noise = SpectralWeighting::Fixed(c);
        add("pcm", "static" + Text(c), Requantise(resampled, &noise));
      }
      for (auto [g1, g2] : kGammas) {
        const SpectralWeighting noise = SpectralWeighting(input, rate, g1, g2).Inverse();
        add("pcm", "lpc" + Text(g1) + "/" + Text(g2), Requantise(resampled, &noise));
      }
      std::fprintf(stderr, "%s %d done\n", source.name.c_str(), rate);
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back(work);
  for (auto& t : pool)
    t.join();

  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v)
      s += x;
    return v.empty() ? 0.0 : s / static_cast<double>(v.size());
  };
  std::printf("type,rate,variant,before,after,difference\n");
  for (const auto& [key, values] : scores) {
    const auto& [type, rate, variant] = key;
    if (variant == "before")
      continue;
    const double before = mean(scores[{type, rate, "before"}]);
    const double after = mean(values);
    std::printf("%s,%d,%s,%.3f,%.3f,%+.3f\n", type.c_str(), rate, variant.c_str(), before, after,
                after - before);
  }
  return 0;
}
