// One keystroke from the console, read without waiting for Enter and without echo.
#pragma once

#include <optional>

namespace updater {

// Reads one keystroke from the terminal behind file descriptor `fd` and returns its first byte.
// The rest of a multi-byte keystroke (the escape sequence of a function or arrow key) is read
// too, so it does not reach whatever reads the terminal next. The terminal's settings are
// restored before returning.
// Returns nothing at once when `fd` is not a terminal, is at its end or cannot be read, so a
// console-less run (a pipe, /dev/null, a closed input) never waits.
std::optional<unsigned char> ReadKeystroke(int fd);

}  // namespace updater
