/*
 * Keeps the measured Q values of a voice on disk, one small text file for each identity string, so
 * that they can be read back instead of measured again. Store writes a magic line, the identity, a
 * reference line, one line per measure and a closing "end"; Load reads them in that order. Load
 * treats any departure from this layout as a miss and returns nothing, so the two have to be
 * changed together.
 */
#include "fit/quality_cache.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "core/sha256_hex.h"
#include "fit/voice_quality.h"
#include "toolio/user_file.h"
#include "userfolders/user_folders.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

// Load compares the whole first line with this text, so changing it turns every file stored under
// the former text into a miss.
constexpr std::string_view kMagic = "velmora fit quality 2";
// A voice has a few dozen measures; anything much larger was not written by us.
constexpr std::size_t kMaxCacheFileBytes = 64 * 1024;
// Load rejects the whole file when one line has a kind above this, so it has to grow with the
// highest kind number stored.
constexpr int kMaxKindNumber = 2;

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

bool ParseInteger(const std::string& text, std::int64_t low, std::int64_t high,
                  std::int64_t& value) {
  // Twenty characters hold the longest 64-bit value, sign included. Empty text needs its own test:
  // strtoll would give 0 with `end` at the text's end, which looks like a valid number.
  if (text.empty() || text.size() > 20)
    return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || parsed < low || parsed > high)
    return false;
  value = parsed;
  return true;
}

bool ParseQuality(const std::string& text, double& value) {
  if (text.empty() || text.size() > 40)
    return false;
  char* end = nullptr;
  // Unlike ParseInteger, this writes `value` even when the text is then rejected, so a caller has
  // to look at the result first.
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value) && value <= kHighestQuality &&
         value >= kLowestQuality;
}

std::string ExactText(double value) {
  char text[40];
  // Seventeen significant digits bring back exactly the same double: 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string DefaultQualityCacheFolder() {
  const std::string base = UserFolder(UserFolderKind::kCache);
  // An empty folder name switches a cache off, as Load and Store both give up on it at once.
  return base.empty() ? std::string() : base + "/fit-quality";
}

std::string QualityCache::PathOf(const std::string& identity) const {
  // Hashing gives a file name of fixed length without separators, whatever the identity contains.
  // Load still compares the identity stored inside.
  return (fs::path(folder_) / (Sha256HexOf(identity) + ".q")).string();
}

std::optional<VoiceMeasures> QualityCache::Load(const std::string& identity) const {
  if (folder_.empty())
    return std::nullopt;
  // Only a regular file of modest size is read: a link, a fifo or a huge file planted there is
  // ignored.
  const std::optional<std::string> text =
      toolio::ReadUserFile(PathOf(identity), kMaxCacheFileBytes);
  if (!text)
    return std::nullopt;
  std::istringstream in(*text);
  std::string magic;
  std::string stored_identity;
  std::string reference;
  if (!std::getline(in, magic) || magic != kMagic || !std::getline(in, stored_identity) ||
      stored_identity != identity || !std::getline(in, reference))
    return std::nullopt;
  VoiceMeasures measures;
  const std::vector<std::string> ref = SplitWords(reference);
  std::int64_t rate = 0;
  if (ref.size() != 3 || ref[0] != "ref" ||
      !ParseInteger(ref[1], 1, std::int64_t{1} << 40, measures.reference_samples) ||
      !ParseInteger(ref[2], 1, 1 << 30, rate))
    return std::nullopt;
  measures.reference_rate_hz = static_cast<int>(rate);
  bool ended = false;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = SplitWords(line);
    if (words.size() == 1 && words[0] == "end") {
      ended = true;
      break;
    }
    std::int64_t measure_rate = 0;
    std::int64_t kind = 0;
    std::int64_t samples = 0;
    double q = 0.0;
    if (words.size() != 5 || words[0] != "q" || !ParseInteger(words[1], 1, 1 << 30, measure_rate) ||
        !ParseInteger(words[2], 0, kMaxKindNumber, kind) || !ParseQuality(words[3], q) ||
        !ParseInteger(words[4], 0, UINT32_MAX, samples))
      return std::nullopt;
    // The bounds checked above make both casts lossless: 1 << 30 fits an int and UINT32_MAX the
    // sample count. A repeated pair of rate and kind replaces the earlier one.
    measures.measures[{static_cast<int>(measure_rate), static_cast<int>(kind)}] = {
        q, static_cast<std::uint32_t>(samples)};
  }
  // Without its last line the file was not written by Store.
  if (!ended)
    return std::nullopt;
  return measures;
}

bool QualityCache::Store(const std::string& identity, const VoiceMeasures& measures) const {
  // An identity with a line break would spread over two lines, and Load, which compares a single
  // line, could not match it again.
  if (folder_.empty() || identity.find('\n') != std::string::npos)
    return false;
  std::string text = std::string(kMagic) + "\n" + identity + "\n";
  text += "ref " + std::to_string(measures.reference_samples) + " " +
          std::to_string(measures.reference_rate_hz) + "\n";
  for (const auto& [key, value] : measures.measures)
    text += "q " + std::to_string(key.first) + " " + std::to_string(key.second) + " " +
            ExactText(value.first) + " " + std::to_string(value.second) + "\n";
  text += "end\n";
  return toolio::ReplaceUserFile(PathOf(identity), text).empty();
}

}  // namespace workbench
