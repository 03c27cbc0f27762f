// voxconv: converts any sound file libsndfile reads into the kit's voice format, a canonical
// 8-bit mono WAV file.
//
//   voxconv IN OUT.wav [--rate HZ] [--trim DB] [--peak DBFS | --loudness LUFS] [--no-dither]
//
// Exit codes: 0 converted; 1 bad command line; 2 IN cannot be read or converted; 3 OUT.wav
// could not be written. The reason goes to err, naming the file; OUT.wav is left as it was on
// every failure.
#pragma once

#include <cstdio>

namespace voxconv {

inline constexpr int kConvOk = 0;
inline constexpr int kConvUsage = 1;
inline constexpr int kConvBadInput = 2;
inline constexpr int kConvWriteFailed = 3;

// The whole tool: a summary line to out, messages to err. Writes nothing but OUT.wav.
int RunVoxconv(int argc, const char* const argv[], std::FILE* out, std::FILE* err);

}  // namespace voxconv
