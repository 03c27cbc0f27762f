// Output channels of the console tools: every message goes to the console and, while a log
// (or report) file is open, to that file as well. Log files are opened for appending and get
// CR LF line ends, so they are the same files on every system.
#pragma once

#include <cstdio>
#include <string>

#include "toolio/replacing_file.h"

namespace toolio {

#define KIT_PRINTF_FORMAT(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))

class ToolOutput {
 public:
  // console is not owned (stdout in the tools, a temporary file or /dev/null in tests).
  explicit ToolOutput(std::FILE* console) : console_(console) {}
  ~ToolOutput() { CloseLog(); }
  ToolOutput(const ToolOutput&) = delete;
  ToolOutput& operator=(const ToolOutput&) = delete;

  // Opens path for appending; false (and no log) when it cannot be opened. Replaces any log.
  bool OpenLog(const std::string& path);
  // As OpenLog, but the file at path changes only when CloseLog() succeeds: until then the
  // lines go to a copy beside it, so a run that fails to write or is killed leaves it as it was.
  // A copy the disk has no room for counts as a failed write (LogFailed()).
  bool OpenReplacingLog(const std::string& path);
  // Closes the log. False when a write, flush or close of it failed; the log then holds what
  // it held before this run (a log opened for appending is cut back to its old length).
  bool CloseLog();
  bool LogOpen() const { return log_ != nullptr; }
  // A write or flush of the log has failed (the disk is full, say); the log is incomplete.
  bool LogFailed() const { return log_failed_; }

  // To the console and the log.
  void Print(const char* format, ...) KIT_PRINTF_FORMAT(2, 3);
  void PrintConsole(const char* format, ...) KIT_PRINTF_FORMAT(2, 3);
  void PrintLog(const char* format, ...) KIT_PRINTF_FORMAT(2, 3);

  // Text as it is (any byte, zero included) to the console and the log.
  void Write(const std::string& text);

  std::FILE* Console() const { return console_; }

 private:
  void WriteLog(const std::string& text);

  std::FILE* console_;
  std::FILE* log_ = nullptr;
  std::string log_path_;
  long log_start_ = 0;  // length of an appended log before this run
  bool log_failed_ = false;
  ReplacingFile replacing_;
};

}  // namespace toolio
