#include "output_file.h"

#include <sys/types.h>
#include <unistd.h>

namespace qv7 {

bool OutputFile::Create(const std::string& path) {
  Close();
  failed_ = false;
  stream_ = std::fopen(path.c_str(), "w+b");
  return stream_ != nullptr;
}

bool OutputFile::Close() {
  if (stream_ == nullptr)
    return !failed_;
  if (std::fclose(stream_) != 0)
    failed_ = true;
  stream_ = nullptr;
  return !failed_;
}

bool OutputFile::Seek(int64_t position) {
  if (stream_ == nullptr || position < 0)
    return false;
  // Seeking writes out buffered bytes first, so a full disk shows here too.
  return fseeko(stream_, static_cast<off_t>(position), SEEK_SET) == 0 || Fail();
}

bool OutputFile::SeekEnd() {
  return stream_ != nullptr && (fseeko(stream_, 0, SEEK_END) == 0 || Fail());
}

bool OutputFile::Write(const void* data, size_t size) {
  if (stream_ == nullptr)
    return false;
  if (size == 0)
    return true;
  return std::fwrite(data, 1, size, stream_) == size || Fail();
}

bool OutputFile::Flush() { return stream_ != nullptr && (std::fflush(stream_) == 0 || Fail()); }

void OutputFile::Empty() {
  if (stream_ == nullptr)
    return;
  // Bytes still buffered would be written again by a later flush; they go first.
  std::fflush(stream_);
  static_cast<void>(ftruncate(fileno(stream_), 0));
  std::rewind(stream_);
}

int64_t OutputFile::Size() {
  if (!SeekEnd())
    return -1;
  return static_cast<int64_t>(ftello(stream_));
}

}  // namespace qv7
