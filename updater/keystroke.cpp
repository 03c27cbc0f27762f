#include "keystroke.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace updater {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kFirstNonAscii = 0x80;
// Time given to the remaining bytes of one keystroke, in tenths of a second.
constexpr cc_t kSequenceGapDeciseconds = 1;
constexpr int kMaxSequenceBytes = 16;

// Puts the terminal into a one-key mode and restores its settings on destruction.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0)
      return;
    termios raw = saved_;
    // Signals off as well: Ctrl-C answers the prompt instead of leaving the terminal silent.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_)
      tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool Active() const { return active_; }

  // Lets the following reads return after a short gap without input.
  void StopWaitingAfterGap() {
    termios gap = saved_;
    gap.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    gap.c_cc[VMIN] = 0;
    gap.c_cc[VTIME] = kSequenceGapDeciseconds;
    tcsetattr(fd_, TCSANOW, &gap);
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

ssize_t ReadByte(int fd, unsigned char& byte) {
  ssize_t count = 0;
  do {
    count = read(fd, &byte, 1);
  } while (count < 0 && errno == EINTR);
  return count;
}

}  // namespace

std::optional<unsigned char> ReadKeystroke(int fd) {
  if (!isatty(fd))
    return std::nullopt;
  RawTerminal terminal(fd);
  if (!terminal.Active())
    return std::nullopt;

  unsigned char first = 0;
  if (ReadByte(fd, first) != 1)
    return std::nullopt;
  if (first != kEscape && first < kFirstNonAscii)
    return first;

  terminal.StopWaitingAfterGap();
  unsigned char rest = 0;
  for (int i = 0; i < kMaxSequenceBytes && ReadByte(fd, rest) == 1; ++i) {
  }
  return first;
}

}  // namespace updater
