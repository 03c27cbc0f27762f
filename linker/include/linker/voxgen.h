// The image linker voxgen: follows a link script to build an OTP image (and an optional
// duplicate) from a device program file and compiled sections, patches parameter bytes and
// stores the image checksum.
//
//   voxgen link-script [log-fname] [+Warning]
//
// Exit codes: 0 the whole script ran; -1 wrong number of arguments; -2 the link script cannot
// be opened, or the log file is the link script; -3 a '%' line names no known keyword; -4 a
// keyword line failed (also an image over an input or the log, an input that is an image
// being written or the log), or an image or the log could not be written completely.
//
// Inputs are opened for reading only. Files are compared by device and inode, not by name.
//
// Images are written to temporary files beside their paths and renamed into place only when
// the whole script has run, so a run that fails or is killed leaves each path holding what it
// held before (or nothing).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace linker {

inline constexpr int kLinkOk = 0;
inline constexpr int kLinkUsage = -1;
inline constexpr int kLinkScriptMissing = -2;
inline constexpr int kLinkUnknownKeyword = -3;
inline constexpr int kLinkLineFailed = -4;

// What the linker touches outside itself; the defaults are the real console and file system.
// Tests and the fuzzer replace parts of it.
struct LinkerEnvironment {
  std::FILE* console = stdout;
  std::FILE* error_stream = stderr;  // the truncation warning and its question go here
  // One key for the truncation question; -1 (no console, end of input) counts as No.
  std::function<int()> read_key;
  // Where a path named in the script lies; empty means as named.
  std::function<std::string(const std::string& path)> map_path;
};

LinkerEnvironment DefaultLinkerEnvironment();

// Runs voxgen with argv[0] the program name; returns the exit code and never exits itself.
int RunVoxgen(int argc, const char* const* argv, const LinkerEnvironment& environment);

}  // namespace linker
