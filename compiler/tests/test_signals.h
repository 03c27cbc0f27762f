// Test signals for the ADPCM encoders, 8-bit unsigned at 16 kHz, generated in code (no files):
// the hard cases of an adaptive-step coder and two that stand in for real sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv7::test {

std::vector<uint8_t> SilenceSignal(size_t samples);
// Full-scale square wave (0 and 255), period `period` samples.
std::vector<uint8_t> SquareSignal(size_t samples, size_t period);
// White noise of twice full scale, clipped at 0 and 255; fixed seed.
std::vector<uint8_t> ClippedNoiseSignal(size_t samples);
// Sine sweep from 50 Hz to 7 kHz at 90 % of full scale.
std::vector<uint8_t> SweepSignal(size_t samples);
// Voiced speech stand-in: a gliding glottal pulse train through three formant resonators, in
// syllables with pauses, and a hiss between them.
std::vector<uint8_t> SpeechLikeSignal(size_t samples);
// Music stand-in: chords of decaying plucked notes with harmonics and vibrato, over a bass
// line, with a noise hit on every beat.
std::vector<uint8_t> MusicLikeSignal(size_t samples);

}  // namespace qv7::test
