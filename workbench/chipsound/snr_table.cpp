#include "chipsound/snr_table.h"

#include <sys/stat.h>

#include "chipsound/voice_snr.h"
#include "core/converted_voice.h"

namespace workbench {
namespace {

bool StampOf(const std::string& path, VoiceFileStamp& stamp) {
  const std::optional<toolio::FileVersion> version = toolio::FileVersionAt(path);
  if (!version)
    return false;
  stamp = *version;
  return true;
}

// Reads, renders and measures one voice; `stamp` is that of the file actually read.
SnrResult Compute(const SnrRequest& request, VoiceFileStamp& stamp) {
  SnrResult result;
  std::vector<std::uint8_t> source;
  ChipVoice voice;
  // The rate only sets the playback speed, never the samples.
  constexpr std::int32_t kAnyRate = 8000;
  bool read = false;
  if (request.conversion) {
    audioconv::MemoryConversion converted =
        audioconv::ConvertToMemory(request.path, *request.conversion);
    read = converted.report.Ok();
    result.error = converted.report.message;
    source = std::move(converted.samples);
  } else {
    read = ReadVoiceSamples(request.path, source, result.error, &stamp);
  }
  if (!read || !RenderAsChip(source, request.encoding, kAnyRate, voice, result.error)) {
    result.status = SnrStatus::kUnreadable;
    return result;
  }
  result.status = SnrStatus::kMeasured;
  result.snr_db = VoiceSnrDb(source, voice.samples);
  return result;
}

}  // namespace

SnrTable::Key SnrTable::KeyOf(const SnrRequest& request) {
  const ChipEncoding& encoding = request.encoding;
  // The search state count changes nothing for PCM and EQ01: one entry for each of those.
  const int states = encoding.compression == ChipCompression::kAdpcm ? encoding.search_states : 0;
  // A converted voice depends on its settings as well as on the source.
  const std::string path = request.conversion
                               ? request.path + '\n' + ConversionSettingsText(*request.conversion)
                               : request.path;
  return {path, {static_cast<int>(encoding.compression), states}};
}

std::optional<SnrResult> SnrTable::Lookup(const Key& key, const VoiceFileStamp& stamp) const {
  const std::lock_guard lock(mutex_);
  const auto found = cache_.find(key);
  if (found == cache_.end() || !(found->second.stamp == stamp))
    return std::nullopt;
  SnrResult result = found->second.result;
  result.from_cache = true;
  return result;
}

void SnrTable::Store(Key key, const VoiceFileStamp& stamp, const SnrResult& result) {
  const std::lock_guard lock(mutex_);
  cache_.insert_or_assign(std::move(key), Entry{stamp, result});
}

SnrResult SnrTable::MeasureOne(const SnrRequest& request) {
  VoiceFileStamp stamp;
  if (!StampOf(request.path, stamp)) {
    SnrResult missing;
    missing.status = SnrStatus::kUnreadable;
    missing.error = "<" + request.path + "> cannot be opened";
    return missing;
  }
  Key key = KeyOf(request);
  if (std::optional<SnrResult> cached = Lookup(key, stamp))
    return *cached;
  SnrResult result = Compute(request, stamp);
  // A file that cannot be read may become readable without a new modification time (its
  // permissions change): only measured values are kept.
  if (result.status == SnrStatus::kMeasured)
    Store(std::move(key), stamp, result);
  return result;
}

std::vector<SnrResult> SnrTable::Measure(std::span<const SnrRequest> requests,
                                         const std::stop_token& stop,
                                         const ResultCallback& on_result) {
  std::vector<SnrResult> results(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (!stop.stop_requested())
      results[i] = MeasureOne(requests[i]);
    if (on_result)
      on_result(i, results[i]);
  }
  return results;
}

std::optional<SnrResult> SnrTable::Cached(const SnrRequest& request) const {
  VoiceFileStamp stamp;
  if (!StampOf(request.path, stamp))
    return std::nullopt;
  return Lookup(KeyOf(request), stamp);
}

std::size_t SnrTable::CacheSize() const {
  const std::lock_guard lock(mutex_);
  return cache_.size();
}

void SnrTable::Clear() {
  const std::lock_guard lock(mutex_);
  cache_.clear();
}

}  // namespace workbench
