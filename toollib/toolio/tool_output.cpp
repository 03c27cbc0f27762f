/*
 * Sends formatted text to a console stream, a log, or both. The log is either appended to in place
 * or built in a ReplacingFile that takes over the path on commit; log_ points at whichever stream
 * is open and is null when there is none. Writing never reports a failure directly: it sets
 * log_failed_, and CloseLog turns that into undoing the log's new text and returning false.
 */
#include "toolio/tool_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <vector>

namespace toolio {
namespace {

// Formats in two passes: the first only measures, the second fills a buffer with one extra byte
// for the terminating null. Each pass uses up its va_list, hence the copy. Empty or failed
// formatting gives an empty string.
std::string FormatText(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0)
    return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

bool ToolOutput::OpenLog(const std::string& path) {
  CloseLog();
  log_failed_ = false;
  log_ = std::fopen(path.c_str(), "ab");
  if (log_ == nullptr)
    return false;
  log_path_ = path;
  // The length before this run, to which a failed log is cut back: 8 for a file holding
  // "before\r\n". With -1 no cut is made.
  log_start_ = std::fseek(log_, 0, SEEK_END) == 0 ? std::ftell(log_) : -1;
  return true;
}

bool ToolOutput::OpenReplacingLog(const std::string& path) {
  CloseLog();
  log_failed_ = false;
  if (!replacing_.Open(path, true)) {
    // A report there was no room for is a failed write, not a report that cannot be made.
    int error = replacing_.Error();
    log_failed_ = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
    return false;
  }
  log_ = replacing_.Stream();
  return true;
}

bool ToolOutput::CloseLog() {
  if (log_ == nullptr)
    return !log_failed_;
  // log_ is not null here, so a match means the replacing file owns the stream and must finish it
  // by Discard or Commit, not fclose.
  if (log_ == replacing_.Stream()) {
    log_ = nullptr;
    if (log_failed_) {
      replacing_.Discard();
      return false;
    }
    log_failed_ = !replacing_.Commit();
    return !log_failed_;
  }
  // The call stands before the flag so that it runs even after an earlier failure.
  log_failed_ = std::fflush(log_) != 0 || log_failed_;
  // Cut back before closing: closing a stream whose flush failed would try to write again.
  if (log_failed_ && log_start_ >= 0)
    static_cast<void>(ftruncate(fileno(log_), log_start_));
  log_failed_ = std::fclose(log_) != 0 || log_failed_;
  log_ = nullptr;
  if (log_failed_ && log_start_ >= 0)
    static_cast<void>(truncate(log_path_.c_str(), log_start_));
  return !log_failed_;
}

void ToolOutput::WriteLog(const std::string& text) {
  if (log_ == nullptr)
    return;
  std::string crlf;
  crlf.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n')
      crlf += '\r';
    crlf += c;
  }
  // After one failed write the rest is dropped, so later text cannot follow a gap.
  if (log_failed_)
    return;
  if (std::fwrite(crlf.data(), 1, crlf.size(), log_) != crlf.size() || std::fflush(log_) != 0)
    log_failed_ = true;
}

void ToolOutput::Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), console_);
  WriteLog(text);
}

void ToolOutput::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  Write(text);
}

void ToolOutput::PrintConsole(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), console_);
}

void ToolOutput::PrintLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  WriteLog(text);
}

}  // namespace toolio
