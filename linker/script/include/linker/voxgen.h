// The image linker voxgen: follows a link script to build an OTP image (and an optional
// duplicate) from a device program file and compiled sections, patches parameter bytes and
// stores the image checksum.
//
//   voxgen link-script [log-fname] [+Warning]
//
// Exit codes: 0 the whole script ran; -1 wrong number of arguments; -2 the link script cannot
// be opened; -3 a '%' line names no known keyword; -4 a keyword line failed. A failed run
// deletes every image it created, so no partial image or duplicate stays behind.
#ifndef KIT_LINKER_VOXGEN_H
#define KIT_LINKER_VOXGEN_H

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
  // Opens an image or input file by the path named in the script (fopen semantics).
  std::function<std::FILE*(const std::string& path, const char* mode)> open_file;
  std::function<void(const std::string& path)> remove_file;
};

LinkerEnvironment default_linker_environment();

// Runs voxgen with argv[0] the program name; returns the exit code and never exits itself.
int run_voxgen(int argc, const char* const* argv, const LinkerEnvironment& environment);

}  // namespace linker

#endif  // KIT_LINKER_VOXGEN_H
