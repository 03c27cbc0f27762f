/*
 * Turns the source paths of a preview into paths of rendered WAV files. Each path is matched to
 * its project item, the item is rendered to samples and a rate, and the result is wrapped as WAV
 * bytes and written to the temporary folder. A path that drops out at some step keeps its source,
 * so the returned list lines up with the input index by index.
 */
#include "chipsound/chip_preview.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "chipsound/project_voices.h"
#include "core/item_texts.h"
#include "toolio/replacing_file.h"
#include "wavefile/canonical_wave.h"

namespace workbench {
namespace {

void AddLine(std::string& text, const std::string& line) {
  if (!text.empty())
    text += '\n';
  text += line;
}

}  // namespace

const VoiceItem* ItemOfPath(const VoiceProject& project, const std::string& path) {
  for (const VoiceItem& item : project.Items()) {
    // An item with id 0 is passed over even when its path matches.
    if (item.id != 0 && ItemPathText(item) == path)
      return &item;
  }
  return nullptr;
}

bool RenderItemAsChip(const VoiceProject& project, const VoiceItem& item, ChipVoice& voice,
                      std::string& error) {
  // Cleared first because false with an empty error is a result of its own, which
  // RenderPreviewAsChip skips without reporting.
  error.clear();
  if (item.IsMute())
    return RenderSilence(ChipSilenceLength(item), ChipEntryRateHz(item), voice, error);
  const std::optional<ChipEncoding> encoding = ChipEncodingOf(project, item);
  if (!encoding)
    return false;
  return RenderVoiceFileAsChip(item.path, *encoding, ChipEntryRateHz(item), voice, error);
}

std::string ChipVoiceWaveFile(const ChipVoice& voice) {
  const long rate = std::lround(voice.playback_rate_hz);
  static_assert(kMaxChipVoiceSamples <= wavefile::kMaxCanonicalSamples);
  // A rate divider of 0 gives rate 0 here; the caller reads the empty string as no playback rate.
  if (rate <= 0 || voice.samples.size() > kMaxChipVoiceSamples)
    return {};
  const std::vector<std::uint8_t> bytes =
      wavefile::CanonicalWaveBytes(voice.samples, static_cast<std::uint32_t>(rate));
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> RenderPreviewAsChip(const VoiceProject& project,
                                             const std::vector<std::string>& paths,
                                             const std::string& temp_folder,
                                             std::string& problems) {
  std::vector<std::string> played = paths;
  bool folder_ready = false;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const VoiceItem* item = ItemOfPath(project, paths[i]);
    if (item == nullptr)
      continue;
    ChipVoice voice;
    std::string error;
    if (!RenderItemAsChip(project, *item, voice, error)) {
      if (!error.empty())
        AddLine(problems, error);
      continue;
    }
    const std::string bytes = ChipVoiceWaveFile(voice);
    if (bytes.empty()) {
      AddLine(problems, item->name + ": no playback rate for rate " + ItemRateText(*item));
      continue;
    }
    if (!folder_ready) {
      std::error_code ignored;
      std::filesystem::create_directories(temp_folder, ignored);
      folder_ready = true;
    }
    // Numbered by position in paths, so a skipped path leaves a gap: with the second of three
    // skipped, the files are AsChip1.wav and AsChip3.wav.
    const std::string target = temp_folder + "/AsChip" + std::to_string(i + 1) + ".wav";
    error = toolio::WriteWholeFile(target, bytes);
    if (!error.empty()) {
      AddLine(problems, error);
      continue;
    }
    played[i] = target;
  }
  return played;
}

}  // namespace workbench
