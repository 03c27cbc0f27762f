#include "voice_waves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolio/file_identity.h"
#include "toolio/replacing_file.h"

namespace dumper {
namespace {

constexpr std::size_t kWaveHeaderSize = 44;

void PutLe(std::vector<std::uint8_t>& bytes, std::size_t position, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutTag(std::vector<std::uint8_t>& bytes, std::size_t position, const char* tag) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[position + i] = static_cast<std::uint8_t>(tag[i]);
}

// Whole or not at all: a full disk or a kill leaves the path as it was, never a file whose
// header promises more samples than it holds.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  toolio::ReplacingFile file;
  if (!file.Open(path.string(), false))
    return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size())
    return false;
  return file.Commit();
}

template <typename Visit>
void ForEachWave(const chipdecode::CompiledSection& section, const Visit& visit) {
  for (const chipdecode::Section& group : section.sections) {
    for (std::size_t e = 0; e < group.entries.size(); ++e)
      visit(group, e);
  }
}

}  // namespace

std::string WaveName(int section, std::size_t entry) {
  char name[64];
  std::snprintf(name, sizeof name, "section%04d-entry%03zu.wav", section, entry);
  return name;
}

std::vector<std::uint8_t> WaveBytes(const std::vector<std::uint8_t>& samples, std::uint32_t rate) {
  const auto size = static_cast<std::uint32_t>(samples.size());
  std::vector<std::uint8_t> bytes(kWaveHeaderSize + samples.size());
  PutTag(bytes, 0, "RIFF");
  PutLe(bytes, 4, 36 + size, 4);
  PutTag(bytes, 8, "WAVE");
  PutTag(bytes, 12, "fmt ");
  PutLe(bytes, 16, 16, 4);  // format chunk size
  PutLe(bytes, 20, 1, 2);   // integer PCM
  PutLe(bytes, 22, 1, 2);   // mono
  PutLe(bytes, 24, rate, 4);
  PutLe(bytes, 28, rate, 4);  // bytes per second: one byte per sample
  PutLe(bytes, 32, 1, 2);     // block align
  PutLe(bytes, 34, 8, 2);     // bits per sample
  PutTag(bytes, 36, "data");
  PutLe(bytes, 40, size, 4);
  std::copy(samples.begin(), samples.end(), bytes.begin() + kWaveHeaderSize);
  return bytes;
}

std::string WaveAtInput(const chipdecode::CompiledSection& section,
                        const std::filesystem::path& folder, const std::string& input) {
  std::vector<std::string> paths;
  ForEachWave(section, [&](const chipdecode::Section& group, std::size_t e) {
    if (group.entries[e].rate_divider != 0)
      paths.push_back((folder / WaveName(group.number, e + 1)).string());
  });
  for (const std::string& path : paths)
    if (toolio::InputAtOutput(path, {input}) != nullptr)
      return path;
  return {};
}

bool ExtractVoices(const chipdecode::CompiledSection& section, const std::filesystem::path& folder,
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
      const std::string name = WaveName(group.number, e + 1);
      const std::filesystem::path path = folder / name;
      std::string reason;
      if (!chipdecode::DecodeEntry(section, entry, samples, reason)) {
        error = path.string() + ": not written: " + reason;
        return false;
      }
      const auto rate =
          static_cast<std::uint32_t>(std::lround(chipdecode::PlaybackRateHz(entry.rate_divider)));
      if (!WriteFile(path, WaveBytes(samples, rate))) {
        error = path.string() + ": cannot be written";
        return false;
      }
      names.push_back(name);
    }
  }
  return true;
}

}  // namespace dumper
