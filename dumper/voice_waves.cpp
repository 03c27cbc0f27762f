#include "voice_waves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace dumper {
namespace {

constexpr std::size_t kWaveHeaderSize = 44;

void put_le(std::vector<std::uint8_t>& bytes, std::size_t position, std::uint32_t value,
            int width) {
  for (int i = 0; i < width; ++i)
    bytes[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_tag(std::vector<std::uint8_t>& bytes, std::size_t position, const char* tag) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[position + i] = static_cast<std::uint8_t>(tag[i]);
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

std::string wave_name(int section, std::size_t entry) {
  char name[64];
  std::snprintf(name, sizeof name, "section%04d-entry%03zu.wav", section, entry);
  return name;
}

std::vector<std::uint8_t> wave_bytes(const std::vector<std::uint8_t>& samples, std::uint32_t rate) {
  const auto size = static_cast<std::uint32_t>(samples.size());
  std::vector<std::uint8_t> bytes(kWaveHeaderSize + samples.size());
  put_tag(bytes, 0, "RIFF");
  put_le(bytes, 4, 36 + size, 4);
  put_tag(bytes, 8, "WAVE");
  put_tag(bytes, 12, "fmt ");
  put_le(bytes, 16, 16, 4);  // format chunk size
  put_le(bytes, 20, 1, 2);   // integer PCM
  put_le(bytes, 22, 1, 2);   // mono
  put_le(bytes, 24, rate, 4);
  put_le(bytes, 28, rate, 4);  // bytes per second: one byte per sample
  put_le(bytes, 32, 1, 2);     // block align
  put_le(bytes, 34, 8, 2);     // bits per sample
  put_tag(bytes, 36, "data");
  put_le(bytes, 40, size, 4);
  std::copy(samples.begin(), samples.end(), bytes.begin() + kWaveHeaderSize);
  return bytes;
}

bool extract_voices(const chipdecode::CompiledSection& section, const std::filesystem::path& folder,
                    std::vector<std::string>& names, int& skipped, std::string& error) {
  names.clear();
  skipped = 0;
  std::error_code status;
  std::filesystem::create_directories(folder, status);
  if (!std::filesystem::is_directory(folder, status)) {
    error = folder.string() + ": cannot be created as a folder";
    return false;
  }
  std::vector<std::uint8_t> samples;
  for (const chipdecode::Section& group : section.sections) {
    for (std::size_t e = 0; e < group.entries.size(); ++e) {
      const chipdecode::GroupEntry& entry = group.entries[e];
      if (entry.rate_divider == 0) {
        names.emplace_back();
        ++skipped;
        continue;
      }
      const std::string name = wave_name(group.number, e + 1);
      const std::filesystem::path path = folder / name;
      std::string reason;
      if (!chipdecode::decode_entry(section, entry, samples, reason)) {
        error = path.string() + ": not written: " + reason;
        return false;
      }
      const auto rate =
          static_cast<std::uint32_t>(std::lround(chipdecode::playback_rate_hz(entry.rate_divider)));
      if (!write_file(path, wave_bytes(samples, rate))) {
        error = path.string() + ": cannot be written";
        return false;
      }
      names.push_back(name);
    }
  }
  return true;
}

}  // namespace dumper
