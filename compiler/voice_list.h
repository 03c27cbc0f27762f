// The voice list: every voice statement that got past the name check, in definition order,
// with the space reserved for its data in the voice data area.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chipdecode/voice_decoder.h"
#include "diagnostics.h"
#include "names.h"
#include "wave.h"

namespace qv7 {

// The chip's voice kinds; each one's value is its group-entry kind code.
using VoiceKind = chipdecode::VoiceKind;

struct Voice {
  std::string name;  // as its statement spelled it
  std::string path;  // WAV path; empty for a silence
  VoiceKind kind = VoiceKind::kSilence;
  int64_t start = 0;  // offset from the voice data address; 0 for a silence
  int64_t end = -1;   // start + reserved bytes - 1; for a silence, length - 1
};

// The kind's 7-character label.
const char* KindLabel(VoiceKind kind);

// Bytes a voice of `samples` samples (at least 0) takes in the output.
inline int64_t EncodedBytes(VoiceKind kind, int32_t samples) {
  return static_cast<int64_t>(chipdecode::EncodedSize(kind, static_cast<uint64_t>(samples)));
}

class VoiceList {
 public:
  const Voice* Find(std::string_view name) const;
  int64_t DataSize() const { return data_size_; }
  void Clear() {
    voices_.clear();
    index_.clear();
    data_size_ = 0;
  }

  // Pass 1. Adds a silence of `length` samples: kOk, kVoiceRedefined or kMallocError.
  int DefineSilence(std::string_view name, int32_t length);
  // Pass 1. Adds a WAV voice and reserves its bytes after reading the header: kOk,
  // kVoiceRedefined, kMallocError, or kFileOpenError / kInvalidWave (the voice is then listed
  // with no space).
  int DefineWaveVoice(std::string_view name, VoiceKind kind, std::string_view path,
                      SampleRateMemory& rates, Diagnostics& diagnostics);

 private:
  int Add(std::string_view name, VoiceKind kind, std::string_view path);

  std::vector<Voice> voices_;
  // Position in voices_ by name; scripts define tens of thousands of voices.
  std::unordered_map<std::string, std::size_t, NameHash, NameEqual> index_;
  int64_t data_size_ = 0;
};

}  // namespace qv7
