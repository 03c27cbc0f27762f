// The one place that talks to libsndfile: a sound file opened from a path or from bytes in
// memory (through libsndfile's virtual I/O), checked, and read as mono blocks.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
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

// What libsndfile's virtual I/O and libmpg123's reader read from, for a source in memory.
struct MemoryStream {
  std::span<const std::uint8_t> bytes;
  sf_count_t position = 0;

  // Copies up to `count` bytes from the position on into `buffer`; the count copied.
  sf_count_t Read(void* buffer, sf_count_t count);
  // Moves the position as fseek does; the new position, or -1 (position unchanged) when it
  // would fall before the start or overflow.
  sf_count_t Seek(sf_count_t offset, int whence);
};

class MpegStream;

class SoundSource {
 public:
  SoundSource();
  ~SoundSource();
  // libsndfile's virtual I/O keeps a pointer into this object.
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  // Opens the source and checks its header (see ProbeSource); an MPEG audio stream is handed to
  // MpegStream, which measures it exactly. False with a line naming the file in `error`.
  bool Open(const SourceOrigin& origin, std::string& error);

  const SourceInfo& Info() const { return info_; }

  // Decodes up to mono.size() frames from where the last call stopped, each the mean of its
  // channels. Returns the frames decoded, 0 after the last one, -1 with `error` set when the
  // file holds a sample that is not a finite number, or the decoder fails or stops before the
  // length the header (for MPEG: the scan) gives.
  std::int64_t ReadMono(std::span<float> mono, std::string& error);

 private:
  // Reopens an MPEG stream through libmpg123 (libsndfile only guesses its length).
  bool OpenMpeg(const SourceOrigin& origin, std::string& error);

  MemoryStream memory_;
  SNDFILE* file_ = nullptr;
  std::unique_ptr<MpegStream> mpeg_;
  std::string name_;
  SourceInfo info_;
  std::int64_t frames_read_ = 0;
  std::vector<float> interleaved_;
};

}  // namespace audioconv
