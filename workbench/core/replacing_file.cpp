#include "replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace workbench {

namespace {

// A name of the same folder that no other writer of this process or another one uses.
std::string TemporaryNameFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path target(path);
  const std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                           "-" + std::to_string(counter.fetch_add(1));
  return (target.parent_path() / name).string();
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
  // A symbolic link is written through, as an in-place write would; what is not a regular file
  // (a device, a folder) is never replaced.
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path_, error);
  if (!error)
    path_ = resolved.string();
  const std::filesystem::file_status status = std::filesystem::status(path_, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error_ = "cannot replace " + path_ + ": not a regular file";
    return;
  }
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = TemporaryNameFor(path_);
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno != EEXIST)
      break;
  }
  if (descriptor_ < 0) {
    Fail("cannot create", temporary_);
    temporary_.clear();
  }
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Fail(const std::string& what, const std::string& file) {
  if (error_.empty())
    error_ = what + " " + file + ": " + std::strerror(errno);
}

void ReplacingFile::Discard() {
  if (descriptor_ >= 0)
    ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty())
    std::remove(temporary_.c_str());
  temporary_.clear();
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (!IsOpen() || !error_.empty())
    return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      if (written == 0)
        errno = ENOSPC;
      Fail("cannot write", path_);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (!IsOpen() || !error_.empty()) {
    Discard();
    return false;
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  // Some file systems report a full disk only when the data is flushed or the file closed.
  const bool flushed = ::fsync(descriptor) == 0;
  if (!flushed)
    Fail("cannot write", path_);
  if (::close(descriptor) != 0 && flushed)
    Fail("cannot write", path_);
  if (!error_.empty()) {
    Discard();
    return false;
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    Fail("cannot replace", path_);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

std::string WriteReplacingFile(const std::string& path, std::string_view bytes) {
  ReplacingFile file(path);
  if (file.Write(bytes) && file.Commit())
    return {};
  return file.Error();
}

}  // namespace workbench
