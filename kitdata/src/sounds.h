// Short sounds the kit ships, synthesised so no recording needs to be committed: the preview's
// lead-in chime and the stand-ins for the system sounds "SYSTEMDEFAULT" and "SYSTEMHAND".
// All are 8-bit unsigned mono PCM WAV files with the canonical 44-byte header.
#pragma once

#include <cstdint>
#include <vector>

namespace kitdata {

inline constexpr std::uint32_t kSoundRate = 16000;

struct Tone {
  double start_seconds;
  double length_seconds;
  double frequency_hz;
  double amplitude;  // 0..1 of full scale at the attack
  double decay_per_second;
};

std::vector<std::uint8_t> SynthesiseWav(const std::vector<Tone>& tones);

std::vector<Tone> LeadInChime();   // bin/Play.wav
std::vector<Tone> DefaultSound();  // bin/SystemDefault.wav
std::vector<Tone> HandSound();     // bin/SystemHand.wav

}  // namespace kitdata
