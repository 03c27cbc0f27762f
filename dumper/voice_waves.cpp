/*
 * Decodes the voices of a compiled section and writes them as WAV files, with a separate check for
 * whether one of those files is the input itself. WaveAtInput and ExtractVoices build their paths
 * from the same WaveName and pass over the same entries, so the check covers exactly the files
 * that would be written; a change to naming or skipping must be made in both. Extraction stops at
 * the first failure and leaves the files already written in place.
 */
#include "voice_waves.h"

#include <cmath>
#include <cstdio>

#include "toolio/file_identity.h"
#include "toolio/replacing_file.h"
#include "wavefile/canonical_wave.h"

namespace dumper {
namespace {

// Whole or not at all: a full disk or a kill leaves the path as it was, never a file whose
// header promises more samples than it holds.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  toolio::ReplacingFile file;
  if (!file.Open(path.string(), false))
    return false;
  // A short write returns before Commit, the step that puts the new content at path.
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
  // The widths are minimums: entry 1000 gives "entry1000", longer but still distinct.
  char name[64];
  std::snprintf(name, sizeof name, "section%04d-entry%03zu.wav", section, entry);
  return name;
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
  // Judges by the result, not by the status of create_directories, so a folder that already exists
  // passes and a plain file of that name fails.
  if (!std::filesystem::is_directory(folder, status)) {
    error = folder.string() + ": cannot be created as a folder";
    return false;
  }
  std::vector<std::uint8_t> samples;
  for (const chipdecode::Section& group : section.sections) {
    for (std::size_t e = 0; e < group.entries.size(); ++e) {
      const chipdecode::GroupEntry& entry = group.entries[e];
      if (entry.rate_divider == 0) {
        // The empty name holds the entry's place, so names stays in step with the listing.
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
      // Divider 90 gives 1,000,000 / 90 = 11111.1 Hz, stored as 11111.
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
