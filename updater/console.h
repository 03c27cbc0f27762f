// The updater's console: its progress texts go out here and its keystroke waits come in here.
#pragma once

#include <string_view>

namespace updater {

class Console {
 public:
  virtual ~Console() = default;
  // Shows `text` at once (progress lines end in "\r" and must not wait in a buffer).
  virtual void Print(std::string_view text) = 0;
  // Waits for one keystroke; ends at once when there is no console to read from.
  virtual void WaitForKeystroke() = 0;
  // Reads one keystroke as the answer to a yes/no question: true only for "y" or "Y".
  // Without a console to read from the answer is no.
  virtual bool ReadYes() = 0;
};

// The process's standard output and, for keystrokes, the terminal on standard input.
class TerminalConsole final : public Console {
 public:
  void Print(std::string_view text) override;
  void WaitForKeystroke() override;
  bool ReadYes() override;
};

}  // namespace updater
