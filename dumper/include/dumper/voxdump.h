// voxdump: lists what a DAT image or a compiled-section file holds and extracts its voices.
//
//   voxdump FILE [--extract DIR] [--json]
//
// Exit codes: 0 done; 1 bad command line; 2 FILE cannot be read or holds no valid compiled
// section; 3 a WAV file could not be written under DIR. The reason goes to err, naming the file.
#pragma once

#include <cstdio>

namespace dumper {

inline constexpr int kDumpOk = 0;
inline constexpr int kDumpUsage = 1;
inline constexpr int kDumpBadFile = 2;
inline constexpr int kDumpWriteFailed = 3;

// The whole tool: listing to out, messages to err. Writes nothing but the WAV files that
// --extract asks for.
int RunVoxdump(int argc, const char* const argv[], std::FILE* out, std::FILE* err);

}  // namespace dumper
