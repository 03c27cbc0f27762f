/*
 * Admits a voice file through two independent checks, one on the opened descriptor before a stream
 * is built on it and one on header fields already parsed into a layout.
 */
#include "chipencode/voice_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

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

bool IsVoiceWave(const wavefile::WaveLayout& layout) {
  return layout.riff && layout.has_format && layout.channels == 1 && layout.bits_per_sample == 8 &&
         layout.has_data &&
         layout.data_size <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace chipencode
