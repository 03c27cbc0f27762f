#include "wave.h"

#include "chipencode/voice_input.h"
#include "wavefile/wave_layout.h"

namespace qv7 {
namespace {

constexpr size_t kStreamBuffer = 1 << 16;

}  // namespace

bool WaveFile::Open(const std::string& path) {
  Close();
  stream_ = chipencode::OpenRegularInput(path);
  if (stream_ == nullptr)
    return false;
  std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
  return true;
}

void WaveFile::Close() {
  if (stream_ == nullptr)
    return;
  std::fclose(stream_);
  stream_ = nullptr;
}

int read_wave_header(WaveFile& file, const std::string& path, SampleRateMemory& rates,
                     Diagnostics& diagnostics, WaveHeader& header) {
  if (!file.Open(path))
    return kFileOpenError;
  wavefile::WaveLayout layout = wavefile::ReadWaveLayout(file.Stream());
  header.sample_rate = static_cast<int32_t>(layout.sample_rate);
  header.sample_count = static_cast<int32_t>(layout.data_size);
  // A negative count would give a negative reservation that later voices overlap. Samples
  // missing at the end are left to the encoder, which reports the short read.
  if (!wavefile::IsVoiceWave(layout))
    return kInvalidWave;
  if (std::fseek(file.Stream(), static_cast<long>(layout.data_offset), SEEK_SET) != 0)
    return kInvalidWave;
  if (rates.rate == 0)
    WriteText(diagnostics, "Find Sample Rate %d Hz in wave.\n", header.sample_rate);
  else if (header.sample_rate != rates.rate)
    WriteText(diagnostics, "Find different Sample Rate %d Hz in wave!\n", header.sample_rate);
  rates.rate = header.sample_rate;
  return kOk;
}

}  // namespace qv7
