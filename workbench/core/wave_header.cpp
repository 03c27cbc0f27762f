#include "wave_header.h"

#include <cstdio>
#include <filesystem>

#include "wavefile/wave_layout.h"

namespace workbench {
namespace {

wavefile::WaveLayout ReadLayout(const std::string& path) {
  // Only plain files: a FIFO or device chosen by mistake would block the read.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  wavefile::WaveLayout layout = wavefile::ReadWaveLayout(file);
  std::fclose(file);
  return layout;
}

}  // namespace

int CheckWaveHeader(const std::string& path) {
  wavefile::WaveLayout layout = ReadLayout(path);
  int mismatches = 0;
  mismatches += !layout.riff;
  mismatches += !layout.wave;
  mismatches += !layout.has_format;
  mismatches += (layout.format_tag & 0xFF) != wavefile::kFormatPcm;
  mismatches += (layout.channels & 0xFF) != 1;
  mismatches += layout.bits_per_sample != 8;
  mismatches += !layout.has_data;
  mismatches += !layout.data_within_file;
  return mismatches;
}

uint32_t WaveSampleRate(const std::string& path) { return ReadLayout(path).sample_rate; }

uint32_t WaveDataSize(const std::string& path) { return ReadLayout(path).data_size; }

}  // namespace workbench
