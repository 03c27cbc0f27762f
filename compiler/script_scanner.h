// The voice script scanner (flex, reentrant) and its per-run state.
//
// Limits: a line of more than 8191 characters before its line end, a read failure of the
// script, and scanner memory exhaustion are fatal: a one-line message goes to the error stream
// and control returns through `fatal_jump` (set by the parse entry) without unwinding the
// parser, which holds nothing that needs releasing.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qv7 {

struct ScannerState {
  std::FILE* script = nullptr;       // not owned
  std::FILE* error_stream = stderr;  // not owned
  int line = 1;                      // current line; tokens carry it in their location
  bool eof_line_end_sent = false;    // the one extra line end at the end of the script
  int line_length = 0;               // characters read since the last line end
  bool texts_stale = false;          // a line end was scanned: old token texts may go
  std::vector<std::string> texts;    // texts of the current statement's tokens
  std::jmp_buf* fatal_jump = nullptr;
  int max_line_length = 8191;  // characters before a line end; more is fatal
};

class ScriptScanner {
 public:
  ScriptScanner() = default;
  ScriptScanner(const ScriptScanner&) = delete;
  ScriptScanner& operator=(const ScriptScanner&) = delete;
  ~ScriptScanner();

  // Creates the scanner over `script`; false when it cannot be created.
  bool Open(std::FILE* script, std::FILE* error_stream);
  // Before each pass: rewind, line 1, start of a line, re-arm the extra line end.
  void Reset();

  void* Handle() { return scanner_; }
  ScannerState& State() { return state_; }

 private:
  void* scanner_ = nullptr;
  ScannerState state_;
};

// Saves a token's text for its statement; returns its index for TokenText().
int SaveTokenText(ScannerState& state, const char* text, size_t length);
std::string_view TokenText(void* scanner, int index);

// Fills `buffer` with up to `size` script characters, stopping after a line feed.
int ReadScriptChunk(ScannerState& state, char* buffer, int size);

[[noreturn]] void ScannerFatal(ScannerState* state, const char* message);

}  // namespace qv7
