// WAV input: the header check with its sample-rate messages, and buffered sample reading.
//
// The first 44 bytes are taken as a canonical header: "RIFF" at 0, channels (int16) at 22,
// rate (int32) at 24, bits (int16) at 34, data size = sample count (int32) at 40. Samples
// (unsigned bytes) begin at byte 44.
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
  ~WaveFile() { close(); }

  bool open(const std::string& path);
  void close();

  // Reads up to `size` bytes; returns how many were read.
  size_t read(void* data, size_t size) { return std::fread(data, 1, size, stream_); }
  // One sample, or -1 at the end of the file.
  int read_sample() { return getc_unlocked(stream_); }

private:
  std::FILE* stream_ = nullptr;
};

// Opens `path` into `file` and checks its header: kOk, kFileOpenError (also for a path that
// is not a regular file) or kInvalidWave (fewer than 44 bytes, not "RIFF", not mono, not
// 8-bit, or a negative sample count). On success it
// writes the sample-rate message and remembers the rate; the file stays open at the first
// sample.
int read_wave_header(WaveFile& file, const std::string& path, SampleRateMemory& rates,
                     Diagnostics& diagnostics, WaveHeader& header);

}  // namespace qv7
