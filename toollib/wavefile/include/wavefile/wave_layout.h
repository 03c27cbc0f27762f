// Where a WAV file keeps its format and its samples, found by walking the RIFF
// chunk list: the "fmt " and "data" chunks may follow any other chunks (LIST,
// fact, bext, cue ...), and an odd-sized chunk is followed by one pad byte.
// Plain C++ for the workbench and qv7gen; it never trusts a size it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace wavefile {

inline constexpr uint16_t kFormatPcm = 1;
inline constexpr uint16_t kFormatExtensible = 0xFFFE;

struct WaveLayout {
  bool riff = false;  // "RIFF" at 0
  bool wave = false;  // "WAVE" at 8
  // First "fmt " chunk of at least 16 bytes. For WAVE_FORMAT_EXTENSIBLE with a
  // standard sub-format GUID, `format_tag` is the sub-format's tag (1 for PCM).
  bool has_format = false;
  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint16_t bits_per_sample = 0;
  // First "data" chunk: its samples start at `data_offset` in the file.
  bool has_data = false;
  uint64_t data_offset = 0;
  uint32_t data_size = 0;
  bool data_within_file = false;  // data_offset + data_size <= the file's size
};

// The kit's rule for a voice file, qv7gen's: "RIFF", a "fmt " and a "data" chunk, mono (the whole
// channel field), 8 bits per sample, and a sample count that a 32-bit reading keeps
// non-negative. IsVoiceWave is the header check of qv7gen's first pass; a voice file must also
// hold all its samples, or the encoder fails on the short read, and IsCompleteVoiceWave, which
// the workbench takes files by, asks both.
bool IsVoiceWave(const WaveLayout& layout);
bool IsCompleteVoiceWave(const WaveLayout& layout);

// Reads up to `size` bytes at `offset` into `buffer`; returns how many were read.
using ReadAt = std::function<size_t(uint64_t offset, void* buffer, size_t size)>;

// Walks the chunks from byte 12 up to `file_size` (the RIFF size field is not
// trusted: writers often get it wrong) until both chunks are found. Whatever
// cannot be read stays false/0.
WaveLayout ReadWaveLayout(const ReadAt& read, uint64_t file_size);
// The same over an open file; moves the file position.
WaveLayout ReadWaveLayout(std::FILE* file);

}  // namespace wavefile
