// What the workbench reads from a WAV file: whether it is a voice file qv7gen compiles
// (wavefile::IsCompleteVoiceWave), its sample rate and its data size, from one read of the file.
// The format and the samples are found by walking the RIFF chunks (kit_wavefile), so a file with
// LIST or other chunks before "data" gives the same results as its canonical twin.
#pragma once

#include <cstdint>
#include <string>

namespace workbench {

struct WaveInfo {
  // False also for a file that cannot be opened or is not a plain file.
  bool voice = false;
  uint32_t sample_rate = 0;  // 0 when unreadable
  uint32_t data_size = 0;    // bytes of samples; 0 when unreadable

  bool Acceptable() const { return voice; }
};

WaveInfo ReadWaveInfo(const std::string& path);

}  // namespace workbench
