// The three readers of a WAV file's header. The format and the samples are
// found by walking the RIFF chunks (kit_wavefile), so a file with LIST or other
// chunks before "data" gives the same results as its canonical twin.
#pragma once

#include <cstdint>
#include <string>

namespace workbench {

// Number of failed tests among: "RIFF" at 0, "WAVE" at 8, a "fmt " chunk,
// format tag low byte 1 (PCM, also inside WAVE_FORMAT_EXTENSIBLE), channel
// count low byte 1, bits per sample 8 (both bytes), a "data" chunk, and its
// samples all inside the file. 0 means acceptable; a file that cannot be
// opened or is too short yields mismatches.
int CheckWaveHeader(const std::string& path);
// The sample rate of the "fmt " chunk and the size of the "data" chunk; 0 when
// unreadable.
uint32_t WaveSampleRate(const std::string& path);
uint32_t WaveDataSize(const std::string& path);

}  // namespace workbench
