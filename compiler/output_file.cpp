/*
 * Writes the output through one stdio stream and delays emptying an existing file until Ready() is
 * first called. Seek(), SeekEnd(), Write() and Flush() pass through Ready(), which refuses a file
 * kept as an input. Stream errors go through Fail() or set failed_ in Close(), and the flag stays
 * set until another file is taken on.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "toolio/file_identity.h"

namespace qv7 {

bool OutputFile::Create(const std::string& path) {
  Close();
  failed_ = false;
  kept_ = false;
  // Opened without O_TRUNC so the old content survives for now; fdopen() with "w+b" does not
  // truncate either, unlike fopen().
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return false;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  stream_ = ::fdopen(descriptor, "w+b");
  if (stream_ == nullptr) {
    ::close(descriptor);
    return false;
  }
  // Only a regular file with content needs emptying later; ftruncate() does not apply to a
  // terminal or a pipe.
  emptied_ = status.st_size == 0 || !S_ISREG(status.st_mode);
  return true;
}

bool OutputFile::IsFile(const std::string& path) const {
  const std::optional<toolio::FileIdentity> file = toolio::FileOf(stream_);
  const std::optional<toolio::FileIdentity> other = toolio::FileAt(path);
  return file && other && file->SameFileAs(*other);
}

bool OutputFile::Ready() {
  if (emptied_)
    return true;
  if (kept_ || stream_ == nullptr)
    return false;
  // Set before the attempt, so a failed truncation is not repeated; failed_ remembers it.
  emptied_ = true;
  return ftruncate(fileno(stream_), 0) == 0 || Fail();
}

bool OutputFile::Close() {
  if (stream_ == nullptr)
    return !failed_;
  // A run that wrote nothing still leaves an empty file, not the old content.
  if (!kept_)
    Ready();
  if (std::fclose(stream_) != 0)
    failed_ = true;
  stream_ = nullptr;
  return !failed_;
}

bool OutputFile::Seek(int64_t position) {
  if (stream_ == nullptr || position < 0 || !Ready())
    return false;
  // Seeking writes out buffered bytes first, so a full disk shows here too.
  return fseeko(stream_, static_cast<off_t>(position), SEEK_SET) == 0 || Fail();
}

bool OutputFile::SeekEnd() {
  return stream_ != nullptr && Ready() && (fseeko(stream_, 0, SEEK_END) == 0 || Fail());
}

bool OutputFile::Write(const void* data, size_t size) {
  if (stream_ == nullptr || !Ready())
    return false;
  if (size == 0)
    return true;
  return std::fwrite(data, 1, size, stream_) == size || Fail();
}

bool OutputFile::Flush() {
  if (kept_)
    return true;  // nothing was written
  return stream_ != nullptr && Ready() && (std::fflush(stream_) == 0 || Fail());
}

void OutputFile::Empty() {
  if (stream_ == nullptr || kept_)
    return;
  // Bytes still buffered would be written again by a later flush; they go first.
  std::fflush(stream_);
  static_cast<void>(ftruncate(fileno(stream_), 0));
  // Back to 0, or a later write would start at the old position and leave zero bytes before it.
  std::rewind(stream_);
}

// Moves the write position to the end, so callers must seek before writing elsewhere.
int64_t OutputFile::Size() {
  if (!SeekEnd())
    return -1;
  return static_cast<int64_t>(ftello(stream_));
}

}  // namespace qv7
