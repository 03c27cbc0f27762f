// Output channels of the console tools: every message goes to the console and, while a log
// (or report) file is open, to that file as well. Log files are opened for appending and get
// CR LF line ends, so they are the same files on every system.
#ifndef KIT_TOOLIO_TOOL_OUTPUT_H
#define KIT_TOOLIO_TOOL_OUTPUT_H

#include <cstdio>
#include <string>

namespace toolio {

#define KIT_PRINTF_FORMAT(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))

class ToolOutput {
 public:
  // console is not owned (stdout in the tools, a temporary file or /dev/null in tests).
  explicit ToolOutput(std::FILE* console) : console_(console) {}
  ~ToolOutput() { close_log(); }
  ToolOutput(const ToolOutput&) = delete;
  ToolOutput& operator=(const ToolOutput&) = delete;

  // Opens path for appending; false (and no log) when it cannot be opened. Replaces any log.
  bool open_log(const std::string& path);
  void close_log();
  bool log_open() const { return log_ != nullptr; }

  // To the console and the log.
  void print(const char* format, ...) KIT_PRINTF_FORMAT(2, 3);
  void print_console(const char* format, ...) KIT_PRINTF_FORMAT(2, 3);
  void print_log(const char* format, ...) KIT_PRINTF_FORMAT(2, 3);

  // Text as it is (any byte, zero included) to the console and the log.
  void write(const std::string& text);

  std::FILE* console() const { return console_; }

 private:
  void write_log(const std::string& text);

  std::FILE* console_;
  std::FILE* log_ = nullptr;
};

}  // namespace toolio

#endif  // KIT_TOOLIO_TOOL_OUTPUT_H
