/*
 * Builds a file's new content beside its destination and swaps it in by renaming. Open() chooses
 * between a temporary and in-place writing, and Write() and Close() record trouble in failed_,
 * which lasts until the next Open() and keeps Commit() from renaming. While pending_ is set the
 * object owns a temporary, which Commit() moves into place or Discard() removes. WriteWholeFile
 * runs the whole sequence in one call.
 */
#include "toolio/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "toolio/signal_cleanup.h"

namespace toolio {
namespace {

mode_t NewFileMode() {
  // umask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool CopyContent(const std::string& from, std::FILE* to) {
  std::FILE* source = std::fopen(from.c_str(), "rb");
  if (source == nullptr)
    return false;
  std::vector<char> buffer(64 * 1024);
  bool copied = true;
  for (;;) {
    std::size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, to) != got) {
      copied = false;
      break;
    }
    // A short read means end of file or an error; only ferror tells them apart.
    if (got < buffer.size()) {
      copied = std::ferror(source) == 0;
      break;
    }
  }
  std::fclose(source);
  return copied;
}

}  // namespace

std::string ResolvedPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error || resolved.empty() ? path : resolved.string();
}

bool ReplacingFile::Open(const std::string& path, bool keep_content, OtherFileTypes others) {
  Discard();
  path_ = path;
  failed_ = false;
  std::string destination = ResolvedPath(path);
  destination_ = destination;
  struct stat status {};
  bool exists = stat(destination.c_str(), &status) == 0;
  error_ = 0;
  if (exists && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) {
      error_ = EISDIR;
      return false;
    }
    if (others == OtherFileTypes::kRefuse) {
      error_ = EINVAL;
      return false;
    }
    in_place_ = true;
    written_path_ = destination;
    stream_ = std::fopen(destination.c_str(), keep_content ? "a+b" : "w+b");
    error_ = stream_ == nullptr ? errno : 0;
    return stream_ != nullptr;
  }
  // A file that could not be opened for writing in place cannot be replaced either.
  if (exists && access(destination.c_str(), W_OK) != 0) {
    error_ = errno;
    return false;
  }

  std::filesystem::path target(destination);
  // The same folder keeps both names on one file system, which rename requires. "/d/a.bin" gives
  // "/d/.a.bin.XXXXXX", and mkstemp writes the final name into this string.
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int descriptor = -1;
  {
    // Registered before a signal can fall between its creation and its registration.
    BlockedTerminationSignals blocked;
    descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
      error_ = errno;
      return false;
    }
    cleanup_slot_ = RegisterTemporary(pattern);
  }
  in_place_ = false;
  // Set before the steps that can still fail, so that Discard() removes the temporary then.
  pending_ = true;
  written_path_ = pattern;
  // mkstemp creates files with mode 0600; the replacement takes over the old file's permissions,
  // or those an ordinary new file would get.
  fchmod(descriptor, exists ? (status.st_mode & 07777) : NewFileMode());
  stream_ = fdopen(descriptor, "w+b");
  if (stream_ == nullptr) {
    error_ = errno;
    ::close(descriptor);
    Discard();
    return false;
  }
  if (keep_content && exists && (!CopyContent(destination, stream_) || std::fflush(stream_) != 0)) {
    error_ = errno != 0 ? errno : EIO;
    Discard();
    return false;
  }
  return true;
}

std::string ReplacingFile::ErrorText() const {
  const int error = error_ != 0 ? error_ : EIO;
  return "cannot write " + path_ + ": " +
         (error == EINVAL ? std::string("not a regular file") : std::strerror(error));
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (stream_ == nullptr || failed_)
    return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size())
    return true;
  error_ = errno != 0 ? errno : EIO;
  failed_ = true;
  return false;
}

bool ReplacingFile::Close() {
  // Closing again repeats the earlier outcome, so Commit() may follow an explicit Close().
  if (stream_ == nullptr)
    return !failed_;
  bool closed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  // Synced before the rename, so the path never names a file whose bytes are still unwritten.
  if (closed && !in_place_)
    closed = fsync(fileno(stream_)) == 0;
  // fclose stands first so that it runs even after a failed flush or sync.
  closed = std::fclose(stream_) == 0 && closed;
  stream_ = nullptr;
  if (!closed) {
    error_ = errno != 0 ? errno : EIO;
    failed_ = true;
  }
  return closed && !failed_;
}

bool ReplacingFile::Commit() {
  bool closed = Close();
  if (in_place_)
    return closed;
  // Nothing is left to rename after an earlier Commit() or Discard().
  if (!pending_)
    return false;
  if (!closed || std::rename(written_path_.c_str(), destination_.c_str()) != 0) {
    // Close() has already stored its own error; only a failed rename is read from errno here.
    if (closed)
      error_ = errno;
    Discard();
    return false;
  }
  pending_ = false;
  ForgetTemporary(cleanup_slot_);
  cleanup_slot_ = -1;
  return true;
}

// Can be repeated, and leaves error_ alone so the reason for a failure survives. The slot is
// forgotten only after the removal, so a signal in between still finds the temporary registered.
void ReplacingFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (pending_)
    std::remove(written_path_.c_str());
  pending_ = false;
  ForgetTemporary(cleanup_slot_);
  cleanup_slot_ = -1;
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
  ReplacingFile file;
  if (file.Open(path, false, OtherFileTypes::kRefuse) && file.Write(bytes) && file.Commit())
    return {};
  // The text is built before file's destructor runs, which discards any temporary still pending.
  return file.ErrorText();
}

}  // namespace toolio
