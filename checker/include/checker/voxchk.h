// The image checker voxchk: prints an OTP image's header text, recomputes its checksum over a
// ROM size and compares it with the stored one. It never changes the image.
//
//   voxchk OTP-file romsize(hex) [log-fname]
//
// Report (console, and appended with CR LF to log-fname when given) of a good image:
//   ""
//   "OTP input: <path>"
//   "(========================<Header Begin>========================)"
//   header text, one line per 64-byte group holding printable pairs
//   "(========================<Header   End>========================)"
//   "Check Sum: [XXXX] Verify OK."
// The workbench takes the four digits at the first "Check Sum:" + 12 (1-based). The report
// file changes only once the whole report is written (it is written beside it and renamed);
// when it cannot be written completely it keeps what it held and a verified image exits -2.
#pragma once

#include <cstdio>

namespace checker {

inline constexpr int kCheckOk = 0;
inline constexpr int kCheckUsage = -1;
// Also a missing or malformed cipher key file, and a report that could not be written.
inline constexpr int kCheckCannotOpen = -2;
inline constexpr int kCheckInvalidImage = -4;
inline constexpr int kCheckMismatch = -5;

// Runs voxchk with argv[0] the program name, writing the console text to console; returns the
// exit code and never exits itself.
int RunVoxchk(int argc, const char* const* argv, std::FILE* console);

}  // namespace checker
