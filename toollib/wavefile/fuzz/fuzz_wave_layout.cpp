// libFuzzer target: arbitrary bytes as a WAV file through the chunk walker. Whatever it
// reports must lie inside the file it was given.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "wavefile/wave_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wavefile::ReadAt read = [data, size](uint64_t offset, void* buffer, size_t wanted) -> size_t {
    if (offset >= size)
      return 0;
    size_t count = std::min<uint64_t>(wanted, size - offset);
    std::memcpy(buffer, data + offset, count);
    return count;
  };
  wavefile::WaveLayout layout = wavefile::ReadWaveLayout(read, size);
  if (layout.has_data && layout.data_offset > size)
    std::abort();
  if (layout.data_within_file && layout.data_offset + layout.data_size > size)
    std::abort();
  return 0;
}
