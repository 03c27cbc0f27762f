// Console output and the error counter of one qv7gen run.
//
// Every message of the compiler goes through here: report_error() decides from the code and the
// pass whether a diagnostic is printed and counted; PrintLine() and WriteText() are the two
// ways text reaches the console (a line gets its own line end, a text carries its own).
#pragma once

#include <cstdio>
#include <string_view>

namespace qv7 {

struct Diagnostics {
  std::FILE* console = stdout;  // not owned
  int pass = 1;                 // 1 or 2
  int error_count = 0;          // counted diagnostics; never reset between the passes
};

// Diagnostic codes. 0 is success; codes -22 to -2 have messages (see report_error).
enum ErrorCode : int {
  kOk = 0,
  kInfoLine = 1,  // print the text as a line, uncounted
  kInternal = -1,
  kSyntaxError = -2,
  kConstRedefined = -3,
  kConstUndefined = -4,
  kMallocError = -5,
  kVoiceRedefined = -6,
  kFileOpenError = -8,
  kInvalidSector = -9,
  kYesNoOnly = -10,
  kInvalidNumber = -11,
  kInvalidWave = -12,
  kWriteFailed = -13,
  kReadFailed = -14,
  kGroupUndefined = -15,
  kNeedParameter = -16,
  kUnknownCpu = -17,
  kInvalidGrpAdr = -18,
  kInvalidEncoderBits = -19,
  kInvalidEncoderAlgorithm = -20,
  kInvalidEncoderParameter = -21,
  kInvalidSearch = -22,
};

// The single diagnostics entry point. `line` is the statement's (or token's) line; `text`
// fills the message's "%s". Codes -22..-2 print "*Error Line<n>: <message>." and count when
// the message applies to the current pass, and are silent otherwise; code 1 prints `text` as
// a line; 0 does nothing; anything else prints the internal-error line and counts.
void report_error(Diagnostics& diagnostics, int code, int line, std::string_view text);

// Writes `text` followed by one line end.
void PrintLine(Diagnostics& diagnostics, std::string_view text);

// Writes a printf-formatted text exactly as it stands.
[[gnu::format(printf, 2, 3)]] void WriteText(Diagnostics& diagnostics, const char* format, ...);

}  // namespace qv7
