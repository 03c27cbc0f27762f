#include "chipencode/voice_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chipencode {

std::FILE* OpenRegularInput(const std::string& path) {
  // O_NONBLOCK keeps opening a FIFO from waiting for a writer.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return nullptr;
  struct stat status {};
  // The type is read from the open descriptor, so the file tested is the one later read, even if
  // the path is replaced meanwhile.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0)
    ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  // On success the stream owns the descriptor, and fclose releases both.
  std::FILE* stream = ::fdopen(descriptor, "rb");
  if (stream == nullptr)
    ::close(descriptor);
  return stream;
}

}  // namespace chipencode
