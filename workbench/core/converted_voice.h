// Voice items whose source is any sound file the converter reads (16/24-bit or float WAV, AIFF,
// FLAC, Ogg, Opus, MP3, ...) rather than an 8-bit mono WAV file: measuring the converted voice,
// editing its conversion settings, and the canonical 8-bit mono WAV files that a compile and the
// preview use, kept in a cache keyed by the source's content and the settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "audioconv/audio_conversion.h"
#include "core/voice_project.h"

namespace workbench {

// What a newly added converted item starts with: 8000 Hz, no trim, no normalisation, dither.
audioconv::Settings DefaultConversion();

struct ConvertedMeasure {
  std::string error;  // one line naming the file; empty when usable
  uint32_t samples = 0;
  bool Ok() const { return error.empty(); }
};

// The samples converting `path` with `settings` gives: from the header where that is exact,
// else (trimming) after decoding the file once. Only regular files are opened, so a fifo named
// by a project never blocks the workbench.
ConvertedMeasure MeasureConvertedVoice(const std::string& path,
                                       const audioconv::Settings& settings);

// Whether `path` can be a converted voice, every frame decoded: the header alone lists a cut-off
// file at its full length.
struct SourceCheck {
  std::string problem;      // one line naming the file; empty when every frame decodes
  bool sound_file = false;  // opened as sound, so the problem is the decoder's reason
};
SourceCheck CheckSoundSource(const std::string& path);

// Makes `item` a converted item of `path` with `settings`: name, rate and size of the converted
// voice. On failure the item keeps the settings, its rate and size are 0 and the reason is
// returned.
std::string FillConvertedItem(const VoiceProject& project, const std::string& path,
                              const audioconv::Settings& settings, VoiceItem& item);

// The one edit of an item's conversion settings. Empty on success; otherwise the reason (no such
// converted item, settings out of range, the source cannot be converted) and nothing changes.
std::string SetItemConversion(VoiceProject& project, size_t index,
                              const audioconv::Settings& settings);

// Every setting that changes the converted bytes, as one text (doubles written exactly): for
// keys of caches.
std::string ConversionSettingsText(const audioconv::Settings& settings);

// The cache folder's name inside a work folder's temp/.
inline constexpr std::string_view kConvertedFolderName = "converted";

// The cache key of a conversion: SHA-256 over the source's bytes and the settings, in
// lower-case hexadecimal. Empty when the source cannot be read.
std::string ConversionKey(const std::string& source, const audioconv::Settings& settings);

struct VoiceFile {
  std::string path;        // the 8-bit mono WAV file the chip gets
  std::string error;       // one line naming the source, on failure
  bool converted = false;  // written by this call (false: used as it is, or found in the cache)
};

// The file the chip gets for a voice item: its own path, or for a converted item
// `cache_folder`/<key>.wav, converted there unless that file is already there. The cache folder
// is created when missing (its parent must exist); a conversion that fails writes nothing.
VoiceFile PrepareVoiceFile(const VoiceItem& item, const std::string& cache_folder);

struct VoiceFiles {
  std::vector<std::string> paths;  // one per item, in list order; empty for a mute
  std::string error;               // the first failure; paths are then incomplete
  int converted = 0;               // conversions this call ran
  bool stopped = false;            // `before_each` said to stop; paths are then incomplete
};
// Called before each converted item is prepared with its place among the project's converted
// items (`voice` of `voices`, from 0); false stops the preparation there.
using BeforeEachVoice = std::function<bool(int voice, int voices)>;
// PrepareVoiceFile for every item of the project, stopping at the first failure.
VoiceFiles PrepareVoiceFiles(const VoiceProject& project, const std::string& cache_folder,
                             const BeforeEachVoice& before_each = {});

// For a preview of `paths` (item paths, in play order): each converted item among them gets its
// converted voice (PrepareVoiceFile); in `project`, a copy of the page's, such an item then names
// that file and is no longer converted, and the returned paths name it too. A source that cannot
// be converted keeps its path and adds its line to `problems`.
std::vector<std::string> UseConvertedVoices(VoiceProject& project,
                                            const std::vector<std::string>& paths,
                                            const std::string& cache_folder, std::string& problems);

}  // namespace workbench
