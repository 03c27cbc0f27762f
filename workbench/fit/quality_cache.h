// Q values kept between fits, in the user's cache folder: one small file per voice source
// (named by a hash of the source's content, its conversion settings and the encoder), holding
// the Q and sample count of every rate and type measured. A second fit of an unchanged project
// reads them instead of converting and rendering again. A file is written whole or not at all;
// one that does not read back exactly as written (cut, edited, hostile) counts as absent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace workbench {

struct VoiceMeasures {
  std::int64_t reference_samples = 0;  // the source's length, for the duration weight
  int reference_rate_hz = 0;
  // (rate, kind number) -> (Q, samples of the voice at that rate)
  std::map<std::pair<int, int>, std::pair<double, std::uint32_t>> measures;

  bool operator==(const VoiceMeasures&) const = default;
};

class QualityCache {
 public:
  // `folder`: where the files go (created when first written); empty keeps nothing.
  explicit QualityCache(std::string folder) : folder_(std::move(folder)) {}

  // `identity`: every input of the measures but rate and type, as text (see the fit).
  std::optional<VoiceMeasures> Load(const std::string& identity) const;
  // False when the file could not be written (the cache is only an aid: the fit goes on).
  bool Store(const std::string& identity, const VoiceMeasures& measures) const;

  // The file of an identity.
  std::string PathOf(const std::string& identity) const;

 private:
  std::string folder_;
};

// The fit's cache folder: "fit-quality" in the user's cache folder; empty when there is none.
std::string DefaultQualityCacheFolder();

}  // namespace workbench
