/*
 * Turns a WAV file's layout into a count of failed format tests plus its sample rate and data
 * size. ReadLayout gives a default layout when the file cannot be opened, so a failed read passes
 * through the same tests as a real header.
 */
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
  // Each failed test adds one, as true counts as 1: an intact 16-bit stereo PCM file gives 2.
  info.header_mismatches += !layout.riff;
  info.header_mismatches += !layout.wave;
  info.header_mismatches += !layout.has_format;
  info.header_mismatches += (layout.format_tag & 0xFF) != wavefile::kFormatPcm;
  info.header_mismatches += (layout.channels & 0xFF) != 1;
  info.header_mismatches += layout.bits_per_sample != 8;
  info.header_mismatches += !layout.has_data;
  info.header_mismatches += !layout.data_within_file;
  info.sample_rate = layout.sample_rate;
  info.data_size = layout.data_size;
  return info;
}

}  // namespace workbench
