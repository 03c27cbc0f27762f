/*
 * Measures sound files as they would be after conversion, and produces the converted WAV files
 * under names hashed from the source's bytes and the settings. Editing only measures:
 * FillConvertedItem puts the sample count and chip size into an item, and SetItemConversion runs
 * it on a copy. Compile and preview go through PrepareVoiceFile, which reuses an acceptable cached
 * file or converts the source. Failures travel as text, where an empty string means success.
 */
#include "core/converted_voice.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>

#include "core/sha256_hex.h"
#include "core/wave_header.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

// The error_code overload reports a failed lookup as false instead of throwing.
bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string NotReadable(const std::string& path) { return "cannot read " + path; }

}  // namespace

audioconv::Settings DefaultConversion() { return audioconv::Settings{}; }

// ConversionKey hashes this text, so a change to its layout or field order gives every conversion
// a new key and files already cached are no longer found.
std::string ConversionSettingsText(const audioconv::Settings& settings) {
  char text[160];
  // Hexadecimal floating point keeps every bit of the double, so two settings that differ only
  // slightly still get different texts.
  const auto exact = [](double value) {
    char number[40];
    std::snprintf(number, sizeof number, "%a", value);
    return std::string(number);
  };
  // The strings made by exact live until the end of this whole call, which keeps their c_str()
  // pointers valid while snprintf reads them.
  std::snprintf(text, sizeof text, "rate=%d;trim=%s;normalisation=%d;target=%s;dither=%d",
                settings.rate_hz, settings.trim_db ? exact(*settings.trim_db).c_str() : "none",
                static_cast<int>(settings.normalisation), exact(settings.target_db).c_str(),
                settings.dither ? 1 : 0);
  return text;
}

ConvertedMeasure MeasureConvertedVoice(const std::string& path,
                                       const audioconv::Settings& settings) {
  ConvertedMeasure measure;
  if (!IsRegularFile(path)) {
    measure.error = path + " is missing or not a regular file";
    return measure;
  }
  if (std::string reason = audioconv::CheckSettings(settings); !reason.empty()) {
    measure.error = path + ": " + reason;
    return measure;
  }
  std::int64_t samples = 0;
  if (!settings.trim_db) {
    const audioconv::Probe probe = audioconv::ProbeSource(path);
    if (probe.failure != audioconv::Failure::kNone) {
      measure.error = probe.message;
      return measure;
    }
    // A missing count becomes -1, so the range check below turns it into an error, as it does a
    // count above 4294967295.
    samples = audioconv::ConvertedSampleCount(probe.info, settings).value_or(-1);
  } else {
    const audioconv::SampleCount count = audioconv::CountConvertedSamples(path, settings);
    if (count.failure != audioconv::Failure::kNone) {
      measure.error = count.message;
      return measure;
    }
    samples = count.samples;
  }
  if (samples < 0 || samples > std::numeric_limits<uint32_t>::max()) {
    measure.error = path + " gives more samples than a voice can hold";
    return measure;
  }
  measure.samples = static_cast<uint32_t>(samples);
  return measure;
}

SourceCheck CheckSoundSource(const std::string& path) {
  if (!IsRegularFile(path))
    return {path + " is missing or not a regular file", false};
  const audioconv::Probe check = audioconv::CheckSource(path);
  return {check.message, !check.info.format.empty()};
}

// The item's kind must be set beforehand, because the chip size is computed from it. Path, name
// and settings are stored before measuring and so stay in place when measuring fails.
std::string FillConvertedItem(const VoiceProject& project, const std::string& path,
                              const audioconv::Settings& settings, VoiceItem& item) {
  // SetItemConversion passes the item's own path here; assigning a string to itself leaves it
  // unchanged.
  item.path = path;
  item.name = fs::path(path).filename().string();
  item.conversion = settings;
  const ConvertedMeasure measure = MeasureConvertedVoice(path, settings);
  item.converted_samples = measure.samples;
  item.sample_rate = measure.Ok() ? static_cast<uint32_t>(settings.rate_hz) : 0;
  item.size = measure.Ok() ? project.SizeInChip(item.kind, measure.samples) : 0;
  return measure.error;
}

std::string SetItemConversion(VoiceProject& project, size_t index,
                              const audioconv::Settings& settings) {
  if (index >= project.Items().size() || !project.Item(index).conversion)
    return "the item is not a converted sound file";
  if (std::string reason = audioconv::CheckSettings(settings); !reason.empty())
    return reason;
  // The work is done on a copy because a failed measurement sets rate and size to 0; the project's
  // item is replaced only after success.
  VoiceItem edited = project.Item(index);
  const std::string error = FillConvertedItem(project, edited.path, settings, edited);
  if (!error.empty())
    return error;
  project.MutableItem(index) = std::move(edited);
  return {};
}

std::string ConversionKey(const std::string& source, const audioconv::Settings& settings) {
  if (!IsRegularFile(source))
    return {};
  std::ifstream in(source, std::ios::binary);
  if (!in)
    return {};
  Sha256Hex hasher;
  // The leading label is part of every key, so changing it separates new cache files from old
  // ones.
  hasher.Update("voice conversion 1;" + ConversionSettingsText(settings) + ";");
  std::array<char, 1 << 16> block;
  // The final short read ends the loop, but its bytes are still hashed through gcount: a source of
  // 100000 bytes gives blocks of 65536 and 34464.
  while (in) {
    in.read(block.data(), block.size());
    hasher.Update(block.data(), static_cast<size_t>(in.gcount()));
  }
  // Reaching the end of the file does not set bad. A real read error does, and a key made from
  // part of the bytes must not name a cache file.
  if (in.bad())
    return {};
  return hasher.Digest();
}

VoiceFile PrepareVoiceFile(const VoiceItem& item, const std::string& cache_folder) {
  VoiceFile file;
  // A mute returns an empty path with no error, so callers must test the error and not the path.
  if (item.IsMute())
    return file;
  if (!item.conversion) {
    file.path = item.path;
    return file;
  }
  const std::string key = ConversionKey(item.path, *item.conversion);
  if (key.empty()) {
    file.error = NotReadable(item.path);
    return file;
  }
  file.path = (fs::path(cache_folder) / (key + ".wav")).string();
  // A cached file is whole: the converter replaces its destination only once it is written.
  if (ReadWaveInfo(file.path).Acceptable())
    return file;
  std::error_code error;
  // Creates one folder level, and an existing folder is no error. The result is not examined; the
  // conversion's report decides the outcome.
  fs::create_directory(cache_folder, error);
  const audioconv::ConversionReport report =
      audioconv::ConvertToWaveFile(item.path, file.path, *item.conversion);
  if (!report.Ok()) {
    file.error = report.message;
    return file;
  }
  file.converted = true;
  return file;
}

VoiceFiles PrepareVoiceFiles(const VoiceProject& project, const std::string& cache_folder,
                             const BeforeEachVoice& before_each) {
  VoiceFiles files;
  const auto voices = static_cast<int>(std::count_if(
      project.Items().begin(), project.Items().end(),
      [](const VoiceItem& item) { return !item.IsMute() && item.conversion.has_value(); }));
  int voice = 0;
  for (const VoiceItem& item : project.Items()) {
    // The counter advances only for converted items: with three of them among mutes and plain
    // files, the callback gets (0, 3), (1, 3) and (2, 3).
    if (before_each && !item.IsMute() && item.conversion && !before_each(voice++, voices)) {
      files.stopped = true;
      return files;
    }
    VoiceFile file = PrepareVoiceFile(item, cache_folder);
    if (!file.error.empty()) {
      files.error = std::move(file.error);
      return files;
    }
    files.converted += file.converted ? 1 : 0;
    // Mutes and plain files add an entry too, which keeps paths[i] matched to item i.
    files.paths.push_back(std::move(file.path));
  }
  return files;
}

std::vector<std::string> UseConvertedVoices(VoiceProject& project,
                                            const std::vector<std::string>& paths,
                                            const std::string& cache_folder,
                                            std::string& problems) {
  // Remembers the outcome for each source. Once an item is rewritten below it no longer matches
  // its old path, so a repeated path is answered from here, and a failing source adds its problem
  // only once.
  std::map<std::string, std::string> voice_of_source;
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (const auto known = voice_of_source.find(path); known != voice_of_source.end()) {
      files.push_back(known->second);
      continue;
    }
    std::string file = path;
    for (size_t i = 0; i < project.Items().size(); ++i) {
      VoiceItem& item = project.MutableItem(i);
      if (item.IsMute() || !item.conversion || item.path != path)
        continue;
      VoiceFile voice = PrepareVoiceFile(item, cache_folder);
      if (!voice.error.empty()) {
        problems += (problems.empty() ? "" : "\n") + voice.error;
        break;
      }
      // Only the first converted item with this path is rewritten. Clearing the conversion makes
      // later code use the cached file directly instead of converting it again.
      item.path = file = voice.path;
      item.conversion.reset();
      break;
    }
    voice_of_source[path] = file;
    files.push_back(file);
  }
  return files;
}

}  // namespace workbench
