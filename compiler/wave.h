// WAV input: the header check with its sample-rate messages, and buffered sample reading.
//
// The header is found by walking the RIFF chunks (kit_wavefile): channels, rate and bits come
// from the "fmt " chunk, the sample count from the size of the "data" chunk, whose samples
// (unsigned bytes) follow it; in a canonical file that is byte 44.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "diagnostics.h"

namespace qv7 {

struct WaveHeader {
  int32_t sample_rate = 0;
  int32_t sample_count = 0;
};

// The rate of the last accepted header; 0 before the first (kept across both passes).
struct SampleRateMemory {
  int32_t rate = 0;
};

class WaveFile {
 public:
  WaveFile() = default;
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;
  ~WaveFile() { Close(); }

  bool Open(const std::string& path);
  void Close();

  // Reads up to `size` bytes; returns how many were read.
  size_t Read(void* data, size_t size) { return std::fread(data, 1, size, stream_); }
  std::FILE* Stream() const { return stream_; }
  // One sample, or -1 at the end of the file.
  int ReadSample() { return getc_unlocked(stream_); }

 private:
  std::FILE* stream_ = nullptr;
};

// Opens `path` into `file` and checks its header: kOk, kFileOpenError (also for a path that
// is not a regular file) or kInvalidWave (not "RIFF", no "fmt " or "data" chunk, not mono,
// not 8-bit, or a negative sample count). On success it
// writes the sample-rate message and remembers the rate; the file stays open at the first
// sample.
int read_wave_header(WaveFile& file, const std::string& path, SampleRateMemory& rates,
                     Diagnostics& diagnostics, WaveHeader& header);

}  // namespace qv7
