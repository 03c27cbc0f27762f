/*
 * Keeps the byte count of a run and writes counts and notes as text lines to one descriptor, both
 * through a helper that polls with a zero timeout. Plan sets the total, BytesDone advances the
 * count, and Replan may move the total but not below the count. A failed write sets fd_ to -1,
 * which silences later lines while counting and remembering notes go on.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "kitformat/progress_words.h"
#include "transfer/transfer_progress.h"

namespace writer {
namespace {

constexpr uint64_t kLineInterval = 1024;

// Writes without waiting and without SIGPIPE; false when the reader has gone or the descriptor
// broke, so the channel can end.
bool WriteWithoutWaiting(int fd, const char* text, size_t length) {
  pollfd ready{fd, POLLOUT, 0};
  if (poll(&ready, 1, 0) != 1)
    return true;  // no room now: this line is dropped
  if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
    return false;
  sigset_t pipe_signal;
  sigset_t previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const ssize_t written = write(fd, text, length);
  const bool reader_gone = written < 0 && errno == EPIPE;
  // If the caller already had SIGPIPE blocked, a pending one is left for it; otherwise restoring
  // the mask would deliver the signal.
  if (reader_gone && !sigismember(&previous, SIGPIPE)) {
    // Take the pending signal away before it is unblocked.
    const timespec no_wait{};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written >= 0 || errno == EAGAIN || errno == EINTR;
}

}  // namespace

bool ProgressChannel::Usable(int fd) {
  if (fd <= STDOUT_FILENO)
    return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0)
    return false;
  const int mode = flags & O_ACCMODE;
  return mode == O_WRONLY || mode == O_RDWR;
}

void ProgressChannel::Plan(uint64_t total) {
  total_ = total;
  done_ = 0;
  last_written_ = 0;
  WriteCount();
}

void ProgressChannel::Replan(uint64_t total) {
  total_ = std::max(total, done_);
  WriteCount();
}

void ProgressChannel::BytesDone(uint32_t count) {
  // Comparing with the remainder, which relies on total_ >= done_, caps the count at the total
  // without overflowing the sum.
  done_ = total_ - done_ < count ? total_ : done_ + count;
  if (done_ == last_written_)
    return;
  // Going from 1008 to 1056 moves the quotient from 0 to 1 and writes a line; 1056 to 1104 does
  // not.
  if (done_ == total_ || done_ / kLineInterval != last_written_ / kLineInterval)
    WriteCount();
}

void ProgressChannel::Tell(const char* word, const std::string& text) {
  told_[word] = text;
  if (fd_ < 0)
    return;
  const std::string line = kitformat::NoteLine(word, text);
  if (!WriteWithoutWaiting(fd_, line.data(), line.size()))
    fd_ = -1;
}

std::string ProgressChannel::Told(const char* word) const {
  const auto found = told_.find(word);
  return found == told_.end() ? std::string() : found->second;
}

void ProgressChannel::WriteCount() {
  if (fd_ < 0)
    return;
  char line[48];
  const int length =
      std::snprintf(line, sizeof line, "%llu/%llu\n", static_cast<unsigned long long>(done_),
                    static_cast<unsigned long long>(total_));
  // Set even if the line is then dropped, so a dropped count is not retried at the next reply.
  last_written_ = done_;
  if (!WriteWithoutWaiting(fd_, line, static_cast<size_t>(length)))
    fd_ = -1;
}

}  // namespace writer
