/*
 * Picks a file in the first folder that works and holds an flock on it, so that two runs do not
 * drive the same writer box at once. Take walks the folders in a fixed order and ends in one of
 * three ways: locked, busy with the holder's description kept for BusyReason, or held without a
 * file when no folder could lock. The lock lives as long as the open descriptor, so the BoxLock
 * object must outlive the work on the box.
 */
#include "hidlink/box_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace hidlink {
namespace {

std::vector<std::string> LockFolders() {
  std::vector<std::string> folders;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/') {
    // The result of mkdir is not looked at: a folder that exists already is the normal case, and
    // one that could not be made shows up as a failed open later.
    const std::string folder = std::string(runtime) + "/velmora-kit";
    mkdir(folder.c_str(), 0700);
    folders.push_back(folder);
  }
  folders.emplace_back("/run/lock");
  const char* temporary = std::getenv("TMPDIR");
  folders.emplace_back(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp");
  return folders;
}

// A lock file another user created may be open to us for reading only; flock needs no more.
int OpenLockFile(const std::string& path, bool& writable) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  writable = fd >= 0;
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0)
    return -1;
  // Only a regular file is accepted; a FIFO or device under that name counts as no lock file, and
  // Take moves on to the next folder.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads from offset 0 whatever the file position, so it can be called again on the same
// descriptor. An empty file or text without a leading number gives 0.
long HolderPid(int fd) {
  char text[32] = {};
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  char* end = nullptr;
  const long pid = got > 0 ? std::strtol(text, &end, 10) : 0;
  return end == text ? 0 : pid;
}

std::string HolderOf(int fd) {
  // The holder writes its ID just after it took the lock: give it a moment.
  constexpr int kTries = 20;
  long pid = HolderPid(fd);
  // At most 20 waits of 10 ms, so a busy box delays the answer by about 200 ms before the holder
  // stays unnamed.
  for (int i = 0; i < kTries && pid <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid = HolderPid(fd);
  }
  if (pid <= 0)
    return "another process";
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  std::string holder = "process " + std::to_string(pid);
  if (!name.empty())
    holder += " (" + name + ")";
  return holder;
}

void WriteOwnPid(int fd) {
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0)
    (void)!pwrite(fd, pid.data(), pid.size(), 0);
}

}  // namespace

// Builds a file name that can hold no slash. Letters become lower case, so BOX-ONE and box-one
// share one lock, and the underscore is itself escaped, which keeps "a/b" (a_2Fb) apart from
// "a_2Fb" (a_5F2fb).
std::string BoxLockFileName(std::string_view serial) {
  std::string name = "velmora-box-";
  for (const char c : serial) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.') {
      name += static_cast<char>(std::tolower(byte));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "_%02X", byte);
      name += escaped;
    }
  }
  return name + ".lock";
}

BoxLock BoxLock::Take(std::string_view serial) {
  BoxLock lock;
  const std::string name = BoxLockFileName(serial);
  for (const std::string& folder : LockFolders()) {
    bool writable = false;
    const int fd = OpenLockFile(folder + "/" + name, writable);
    if (fd < 0)
      continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (writable)
        WriteOwnPid(fd);
      lock.fd_ = fd;
      lock.held_ = true;
      return lock;
    }
    const int error = errno;
    // Busy is a final answer. Going on to the next folder would lock a different file and let two
    // runs work the same box.
    if (error == EWOULDBLOCK) {
      lock.holder_ = HolderOf(fd);
      close(fd);
      return lock;
    }
    close(fd);
  }
  lock.held_ = true;  // nowhere to lock: the run goes on as it would have without locks
  return lock;
}

BoxLock::~BoxLock() {
  if (fd_ >= 0)
    close(fd_);
}

// The source is left with -1 and not held, so its destructor cannot close the descriptor and drop
// the lock that has moved here.
BoxLock::BoxLock(BoxLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(std::exchange(other.held_, false)),
      holder_(std::move(other.holder_)) {}

BoxLock& BoxLock::operator=(BoxLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::exchange(other.held_, false);
    holder_ = std::move(other.holder_);
  }
  return *this;
}

std::string BoxLock::BusyReason(std::string_view serial) const {
  const std::string box =
      serial.empty() ? std::string("The writer box") : "The writer box " + std::string(serial);
  return box + " is in use by " + holder_ + "; nothing was sent to it.";
}

}  // namespace hidlink
