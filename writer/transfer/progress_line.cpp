/*
 * Formats and prints the console progress line, which redraws itself through a leading carriage
 * return. The call counter and the open-line flag are shared by the whole process, so the flag
 * tells EndProgressLine whether a newline is due.
 */
#include <array>
#include <cstdio>

#include "transfer/pipelined_transfer.h"

namespace writer {
namespace {

constexpr char kSpinner[] = "|/-\\|/-\\";
constexpr std::array<const char*, 3> kStatusTexts{"< In Progress >", "< Complete OK >",
                                                  "<  End Error  >"};

// Spinner calls of the whole process, so consecutive runs keep turning.
uint32_t progress_calls = 0;
// A progress line has been printed and nothing has ended it yet.
bool line_open = false;

}  // namespace

std::string FormatProgressLine(uint32_t call_index, uint32_t address, uint32_t end, int status) {
  const char forward = kSpinner[call_index % 8];
  // Call 0 gives index 4, call 1 gives 3, and call 5 gives (12 - 5) % 8 = 7, so the index wraps
  // backward.
  const char backward = kSpinner[(4u + 8u - call_index % 8) % 8];
  const char* text = status >= 0 && status < static_cast<int>(kStatusTexts.size())
                         ? kStatusTexts[static_cast<size_t>(status)]
                         : "";
  char line[96];
  std::snprintf(line, sizeof line, "\r[%c%c] Address Counter = %06X -> %06X(hex) %s.", forward,
                backward, address, end, text);
  return line;
}

void PrintProgress(uint32_t address, uint32_t end, int status) {
  std::fputs(FormatProgressLine(progress_calls, address, end, status).c_str(), stdout);
  // Without a newline, a line-buffered stdout could hold the text back.
  std::fflush(stdout);
  ++progress_calls;
  line_open = true;
}

void EndProgressLine() {
  if (line_open)
    std::fputs("\n", stdout);
  line_open = false;
}

void ProgressLineEnded() { line_open = false; }

}  // namespace writer
