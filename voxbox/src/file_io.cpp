/*
 * Opens data files and moves whole byte ranges at given offsets, looping until the range is done,
 * the file ends or a call fails. The descriptor's own file position is not used, so callers need
 * no seek beforehand.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace voxbox {

int OpenDataFile(const std::string& path, const char* what, off_t& size, std::string& error) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct stat status {};
  if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    size = status.st_size;
    return fd;
  }
  int open_error = fd < 0 ? errno : EISDIR;
  if (fd >= 0)
    close(fd);
  error = std::string("cannot open the ") + what + " " + path + ": " + std::strerror(open_error);
  return -1;
}

std::size_t ReadAt(int fd, std::uint8_t* data, std::size_t length, off_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t got = pread(fd, data + done, length - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means end of file and a negative count an error; both end the loop, and the caller sees
    // a count below `length`.
    if (got <= 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool WriteAt(int fd, const std::uint8_t* data, std::size_t length, off_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t put = pwrite(fd, data + done, length - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR)
      continue;
    // A write that makes no progress counts as failure, which also keeps the loop from spinning.
    if (put <= 0)
      return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace voxbox
