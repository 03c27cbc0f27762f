#include "output_file.h"

#include <sys/types.h>

namespace qv7 {

bool OutputFile::create(const std::string& path) {
  close();
  stream_ = std::fopen(path.c_str(), "w+b");
  return stream_ != nullptr;
}

void OutputFile::close() {
  if (stream_ == nullptr)
    return;
  std::fclose(stream_);
  stream_ = nullptr;
}

bool OutputFile::seek(int64_t position) {
  if (stream_ == nullptr || position < 0)
    return false;
  return fseeko(stream_, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool OutputFile::seek_end() { return stream_ != nullptr && fseeko(stream_, 0, SEEK_END) == 0; }

bool OutputFile::write(const void* data, size_t size) {
  if (stream_ == nullptr)
    return false;
  if (size == 0)
    return true;
  return std::fwrite(data, 1, size, stream_) == size;
}

int64_t OutputFile::size() {
  if (!seek_end())
    return -1;
  return static_cast<int64_t>(ftello(stream_));
}

}  // namespace qv7
