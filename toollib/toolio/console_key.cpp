/*
 * Switches the terminal out of line mode for one blocking read, drains what the same key still
 * sends, then restores the saved settings before echoing or returning.
 */
#include "toolio/console_key.h"

#include <termios.h>
#include <unistd.h>

namespace toolio {

int ReadConsoleKey(std::FILE* echo) {
  if (!isatty(STDIN_FILENO))
    return -1;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0)
    return -1;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  unsigned char key = 0;
  ssize_t got = read(STDIN_FILENO, &key, 1);
  if (got == 1) {
    // Swallow the rest of a multi-byte key so it does not answer a later question.
    raw.c_cc[VMIN] = 0;
    // VTIME counts tenths of a second: with VMIN 0, the drain ends once 0.1 s passes without a
    // byte.
    raw.c_cc[VTIME] = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char rest[16];
    while (read(STDIN_FILENO, rest, sizeof rest) > 0) {
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (got != 1)
    return -1;
  if (echo != nullptr && key >= 0x20 && key < 0x7F) {
    std::fputc(key, echo);
    std::fflush(echo);
  }
  return key;
}

}  // namespace toolio
