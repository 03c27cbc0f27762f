#include "wave.h"

#include <array>
#include <cstring>

#include "input_files.h"

namespace qv7 {
namespace {

constexpr size_t kHeaderSize = 44;
constexpr size_t kStreamBuffer = 1 << 16;

int32_t read_le32(const uint8_t* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                              static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 |
                              static_cast<uint32_t>(bytes[3]) << 24);
}

int read_le16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

}  // namespace

bool WaveFile::open(const std::string& path) {
  close();
  stream_ = open_regular_input(path);
  if (stream_ == nullptr)
    return false;
  std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
  return true;
}

void WaveFile::close() {
  if (stream_ == nullptr)
    return;
  std::fclose(stream_);
  stream_ = nullptr;
}

int read_wave_header(WaveFile& file, const std::string& path, SampleRateMemory& rates,
                     Diagnostics& diagnostics, WaveHeader& header) {
  if (!file.open(path))
    return kFileOpenError;
  std::array<uint8_t, kHeaderSize> bytes{};
  if (file.read(bytes.data(), bytes.size()) != bytes.size())
    return kInvalidWave;
  bool riff = std::memcmp(bytes.data(), "RIFF", 4) == 0;
  int channels = read_le16(&bytes[22]);
  int bits = read_le16(&bytes[34]);
  header.sample_rate = read_le32(&bytes[24]);
  header.sample_count = read_le32(&bytes[40]);
  // A negative count would give a negative reservation that later voices overlap.
  if (!riff || channels != 1 || bits != 8 || header.sample_count < 0)
    return kInvalidWave;
  if (rates.rate == 0)
    write_text(diagnostics, "Find Sample Rate %d Hz in wave.\n", header.sample_rate);
  else if (header.sample_rate != rates.rate)
    write_text(diagnostics, "Find different Sample Rate %d Hz in wave!\n", header.sample_rate);
  rates.rate = header.sample_rate;
  return kOk;
}

}  // namespace qv7
