// The three readers of a WAV file's canonical 44-byte header. They read single
// bytes at fixed offsets and never look for chunks.
#pragma once

#include <cstdint>
#include <string>

namespace workbench {

// Number of failed tests among: "RIFF" at 0, "WAVE" at 8, "fmt " at 12,
// format tag low byte 1 (20), channel count low byte 1 (22), bits per sample 8
// (34, 35). 0 means acceptable; a file that cannot be opened or is too short
// yields mismatches.
int CheckWaveHeader(const std::string& path);
// 32-bit little-endian values at offsets 24 and 40; 0 when unreadable.
uint32_t WaveSampleRate(const std::string& path);
uint32_t WaveDataSize(const std::string& path);

}  // namespace workbench
