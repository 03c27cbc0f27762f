/*
 * Keeps the voices in a vector in definition order, with a map from name to position for lookup.
 * Both Define methods go through Add, which refuses a known name, and then fill in the new last
 * element. WAV voices are laid end to end by the running total data_size_; a silence leaves it
 * alone.
 */
#include "voice_list.h"

#include <new>

namespace qv7 {

const char* KindLabel(VoiceKind kind) {
  switch (kind) {
    case VoiceKind::kSilence:
      return "Silence";
    case VoiceKind::kPcm:
      return "Pcm    ";
    case VoiceKind::kAdpcm:
      return "Adpcm  ";
    case VoiceKind::kEq01:
      return "Mapper ";
  }
  return "";
}

// The pointer goes stale when a later Add makes the vector grow.
const Voice* VoiceList::Find(std::string_view name) const {
  auto found = index_.find(name);
  return found == index_.end() ? nullptr : &voices_[found->second];
}

int VoiceList::Add(std::string_view name, VoiceKind kind, std::string_view path) {
  if (Find(name) != nullptr)
    return kVoiceRedefined;
  try {
    voices_.push_back({std::string(name), std::string(path), kind, 0, -1});
    index_.emplace(std::string(name), voices_.size() - 1);
  } catch (const std::bad_alloc&) {
    // The sizes differ only if the index insertion failed after the vector grew; dropping the new
    // element brings them back in step.
    if (voices_.size() > index_.size())
      voices_.pop_back();
    return kMallocError;
  }
  return kOk;
}

int VoiceList::DefineSilence(std::string_view name, int32_t length) {
  int result = Add(name, VoiceKind::kSilence, "");
  if (result != kOk)
    return result;
  voices_.back().end = static_cast<int64_t>(length) - 1;
  return kOk;
}

int VoiceList::DefineWaveVoice(std::string_view name, VoiceKind kind, std::string_view path,
                               SampleRateMemory& rates, Diagnostics& diagnostics) {
  int result = Add(name, kind, path);
  if (result != kOk)
    return result;
  Voice& voice = voices_.back();
  // A voice whose header failed takes no space.
  voice.start = data_size_;
  voice.end = data_size_ - 1;
  WaveFile file;
  WaveHeader header;
  result = read_wave_header(file, voice.path, rates, diagnostics, header);
  if (result != kOk)
    return result;
  // With 3 bytes taken, an ADPCM voice of 4 samples gets start 3 and end 4.
  data_size_ += EncodedBytes(kind, header.sample_count);
  voice.end = data_size_ - 1;
  return kOk;
}

}  // namespace qv7
