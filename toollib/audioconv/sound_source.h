// The one place that talks to libsndfile: a sound file opened from a path or from bytes in
// memory (through libsndfile's virtual I/O), checked, and read as mono blocks.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audioconv/audio_conversion.h"

namespace audioconv {

// Where a source's bytes are: a path, or bytes in memory with a name for messages.
struct SourceOrigin {
  std::string path;
  std::span<const std::uint8_t> bytes;
  bool in_memory = false;
  std::string name;  // the path, or the name given for the bytes
};

SourceOrigin FileOrigin(const std::string& path);
SourceOrigin MemoryOrigin(std::span<const std::uint8_t> bytes, const std::string& name);

// What libsndfile's virtual I/O reads from, for a source in memory.
struct MemoryStream {
  std::span<const std::uint8_t> bytes;
  sf_count_t position = 0;
};

class SoundSource {
 public:
  SoundSource() = default;
  ~SoundSource();
  // libsndfile's virtual I/O keeps a pointer into this object.
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  // Opens the source and checks its header (see ProbeSource). False with a line naming the
  // file in `error`.
  bool Open(const SourceOrigin& origin, std::string& error);

  const SourceInfo& Info() const { return info_; }

  // Decodes up to mono.size() frames from where the last call stopped, each the mean of its
  // channels. Returns the frames decoded, 0 after the last one, -1 with `error` set when the
  // file holds a sample that is not a finite number or ends before its header's length.
  std::int64_t ReadMono(std::span<float> mono, std::string& error);

 private:
  MemoryStream memory_;
  SNDFILE* file_ = nullptr;
  std::string name_;
  SourceInfo info_;
  std::int64_t frames_read_ = 0;
  std::vector<float> interleaved_;
};

}  // namespace audioconv
