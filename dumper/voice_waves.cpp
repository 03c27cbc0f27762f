#include "voice_waves.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "wavefile/canonical_wave.h"

namespace dumper {
namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

std::string WaveName(int section, std::size_t entry) {
  char name[64];
  std::snprintf(name, sizeof name, "section%04d-entry%03zu.wav", section, entry);
  return name;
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
      if (!WriteFile(path, wavefile::CanonicalWaveBytes(samples, rate))) {
        error = path.string() + ": cannot be written";
        return false;
      }
      names.push_back(name);
    }
  }
  return true;
}

}  // namespace dumper
