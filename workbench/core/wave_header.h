// What the workbench reads from a WAV file: whether it is an 8-bit mono PCM file the kit takes,
// its sample rate and its data size, from one read of the file. The format and the samples are
// found by walking the RIFF chunks (kit_wavefile), so a file with LIST or other chunks before
// "data" gives the same results as its canonical twin.
#pragma once

#include <cstdint>
#include <string>

namespace workbench {

struct WaveInfo {
  // Number of failed tests among: "RIFF" at 0, "WAVE" at 8, a "fmt " chunk, format tag low byte
  // 1 (PCM, also inside WAVE_FORMAT_EXTENSIBLE), channel count low byte 1, bits per sample 8
  // (both bytes), a "data" chunk, and its samples all inside the file. A file that cannot be
  // opened, is not a plain file or is too short yields mismatches.
  int header_mismatches = 0;
  uint32_t sample_rate = 0;  // 0 when unreadable
  uint32_t data_size = 0;    // bytes of samples; 0 when unreadable

  bool Acceptable() const { return header_mismatches == 0; }
};

WaveInfo ReadWaveInfo(const std::string& path);

}  // namespace workbench
