/*
 * Writes text to standard output with an immediate flush and takes single keystrokes from standard
 * input through ReadKeystroke.
 */
#include "console.h"

#include <unistd.h>

#include <cstdio>

#include "keystroke.h"

namespace updater {

void TerminalConsole::Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void TerminalConsole::WaitForKeystroke() { ReadKeystroke(STDIN_FILENO); }

bool TerminalConsole::ReadYes() {
  const std::optional<unsigned char> key = ReadKeystroke(STDIN_FILENO);
  // An empty result, as from a pipe, counts as no.
  return key.has_value() && (*key == 'y' || *key == 'Y');
}

}  // namespace updater
