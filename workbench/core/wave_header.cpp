#include "core/wave_header.h"

#include <cstdio>
#include <filesystem>

#include "wavefile/wave_layout.h"

namespace workbench {
namespace {

wavefile::WaveLayout ReadLayout(const std::string& path) {
  // Only plain files: a FIFO or device chosen by mistake would block the read.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return {};
  wavefile::WaveLayout layout = wavefile::ReadWaveLayout(file);
  std::fclose(file);
  return layout;
}

}  // namespace

WaveInfo ReadWaveInfo(const std::string& path) {
  const wavefile::WaveLayout layout = ReadLayout(path);
  WaveInfo info;
  info.voice = wavefile::IsCompleteVoiceWave(layout);
  info.sample_rate = layout.sample_rate;
  info.data_size = layout.data_size;
  return info;
}

}  // namespace workbench
