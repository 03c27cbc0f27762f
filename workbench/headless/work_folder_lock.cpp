/*
 * Opens the lock file relative to the checked folder's descriptor, verifies what was opened, then
 * tries once for a write lock without waiting. The descriptor in fd_ stands for the lock: it is
 * stored only on success, and closing it gives the lock up. Failures leave their reason in error_.
 */
#include "headless/work_folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "toolio/user_file.h"

namespace workbench {

WorkFolderLock::~WorkFolderLock() {
  if (fd_ >= 0)
    close(fd_);
}

bool WorkFolderLock::Take(const std::string& folder) {
  const std::string path = folder + "/" + kWorkFolderLockName;
  const auto fail = [this, &path](const std::string& reason) {
    error_ = "cannot lock " + path + ": " + reason;
    return false;
  };
  toolio::OwnedFolder owned;
  if (std::string problem = owned.Open(folder, false); !problem.empty()) {
    error_ = std::move(problem);
    return false;
  }
  // O_NONBLOCK: a pipe planted at the name must not hold the build up.
  const int fd = openat(owned.Descriptor(), kWorkFolderLockName,
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  const int open_error = errno;
  if (fd < 0)
    return fail(open_error == ELOOP ? "it is a symbolic link" : std::strerror(open_error));
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
    close(fd);
    return fail("not a regular file of this user's own");
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // Record locks belong to the process, so a second object in the same process is not refused.
  if (fcntl(fd, F_SETLK, &whole) == 0) {
    fd_ = fd;
    error_.clear();
    return true;
  }
  const int lock_error = errno;
  struct flock holder = whole;
  // The holder may have finished since the failed attempt; F_GETLK then reports F_UNLCK and no
  // process is named.
  const bool known = fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
  close(fd);
  if (lock_error != EAGAIN && lock_error != EACCES)
    return fail(std::strerror(lock_error));
  error_ = folder + " is in use by another build";
  if (known)
    error_ += " (process " + std::to_string(holder.l_pid) + ")";
  return false;
}

}  // namespace workbench
