#include "toolrunner/cancel_flag.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace workbench {

CancelFlag::CancelFlag() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelFlag::~CancelFlag() {
  if (fd_ >= 0)
    close(fd_);
}

void CancelFlag::Cancel() {
  if (cancelled_.exchange(true) || fd_ < 0)
    return;
  // Never read back: the counter stays above 0, so the descriptor stays readable.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

}  // namespace workbench
