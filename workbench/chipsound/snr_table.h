// The SNR column's numbers for a whole file list, computed off the window's thread.
//
// Each voice file is read, rendered as the chip plays it (chip_render.h) and measured against
// its source (voice_snr.h). Results are cached by path and encoding together with the file's
// size and modification time, so a list measured again recomputes only the files that changed
// or whose encoding changed.
//
// Thread safety: every member may be called from any thread, also concurrently; the cache is
// guarded by a lock that is never held while a voice is rendered. Cancelling is checked between
// voices (a voice of a few seconds renders in milliseconds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "audioconv/audio_conversion.h"
#include "chipsound/chip_render.h"

namespace workbench {

struct SnrRequest {
  std::string path;  // the item's 8-bit mono WAV file, or its source when converted
  ChipEncoding encoding;
  // Set for a converted item: the voice measured is its conversion.
  std::optional<audioconv::Settings> conversion = std::nullopt;
};

enum class SnrStatus {
  kMeasured,    // snr_db holds the value
  kUnreadable,  // the file cannot be read as qv7gen would; error says why
  kCancelled,   // the stop token was triggered before this voice was measured
};

struct SnrResult {
  SnrStatus status = SnrStatus::kCancelled;
  double snr_db = 0.0;  // kMeasured only; +infinity when the chip plays the source exactly
  std::string error;    // kUnreadable only
  bool from_cache = false;
};

class SnrTable {
 public:
  // Called on the measuring thread after each voice, with its index in the request list.
  using ResultCallback = std::function<void(std::size_t index, const SnrResult& result)>;

  // Measures the requests in order; result i belongs to request i. Once `stop` is triggered
  // the remaining results are kCancelled (and reported as such). Unreadable files are tried
  // again each time; only measured values are cached.
  std::vector<SnrResult> Measure(std::span<const SnrRequest> requests,
                                 const std::stop_token& stop = {},
                                 const ResultCallback& on_result = {});

  // One voice; the same as a list of one.
  SnrResult MeasureOne(const SnrRequest& request);

  // The cached result when the file is unchanged since it was measured, without computing.
  std::optional<SnrResult> Cached(const SnrRequest& request) const;

  // Entries held (one per path and encoding).
  std::size_t CacheSize() const;
  void Clear();

 private:
  struct Entry {
    VoiceFileStamp stamp;
    SnrResult result;
  };
  using Key = std::pair<std::string, std::pair<int, int>>;

  static Key KeyOf(const SnrRequest& request);
  std::optional<SnrResult> Lookup(const Key& key, const VoiceFileStamp& stamp) const;
  void Store(Key key, const VoiceFileStamp& stamp, const SnrResult& result);

  mutable std::mutex mutex_;
  std::map<Key, Entry> cache_;
};

}  // namespace workbench
