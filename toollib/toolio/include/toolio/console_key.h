// One keystroke from the console without waiting for Enter (the tools' yes/no questions).
#pragma once

#include <cstdio>

namespace toolio {

// Reads one key from standard input in raw mode and echoes it to echo (when not null). A key
// that sends several bytes (arrows, function keys) is read whole and reported by its first
// byte. Returns -1 when standard input is not a terminal or is at its end, so a tool run
// without a console never waits: callers treat -1 as "No".
int ReadConsoleKey(std::FILE* echo);

}  // namespace toolio
