#include "toolio/tool_output.h"

#include <cstdarg>
#include <vector>

namespace toolio {
namespace {

std::string format_text(const char* format, va_list args) {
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

bool ToolOutput::open_log(const std::string& path) {
  close_log();
  log_ = std::fopen(path.c_str(), "ab");
  return log_ != nullptr;
}

void ToolOutput::close_log() {
  if (log_ == nullptr)
    return;
  std::fclose(log_);
  log_ = nullptr;
}

void ToolOutput::write_log(const std::string& text) {
  if (log_ == nullptr)
    return;
  std::string crlf;
  crlf.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n')
      crlf += '\r';
    crlf += c;
  }
  std::fwrite(crlf.data(), 1, crlf.size(), log_);
  std::fflush(log_);
}

void ToolOutput::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), console_);
  write_log(text);
}

void ToolOutput::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  write(text);
}

void ToolOutput::print_console(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), console_);
}

void ToolOutput::print_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  write_log(text);
}

}  // namespace toolio
