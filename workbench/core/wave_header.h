// What the workbench reads from a WAV file: whether it is an 8-bit mono PCM file the kit takes,
// its sample rate and its data size, from one read of the file.
#pragma once

#include <cstdint>
#include <string>

namespace workbench {

struct WaveInfo {
  // Number of failed tests among: "RIFF" at 0, "WAVE" at 8, "fmt " at 12, format tag low byte 1
  // (20), channel count low byte 1 (22), bits per sample 8 (34, 35). A file that cannot be
  // opened, is not a plain file or is too short yields mismatches.
  int header_mismatches = 0;
  uint32_t sample_rate = 0;  // 0 when unreadable
  uint32_t data_size = 0;    // bytes of samples; 0 when unreadable

  bool Acceptable() const { return header_mismatches == 0; }
};

// Reads the canonical 44-byte header by fixed offsets; it never looks for chunks.
WaveInfo ReadWaveInfo(const std::string& path);

}  // namespace workbench
