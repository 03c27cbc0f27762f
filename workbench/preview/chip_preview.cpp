/*
 * Replaces voice files in a preview list by WAV files rendered for the chip. RenderPreviewAsChip
 * looks up the project item of each path, renders it, wraps the samples in a WAV header and writes
 * the result to the temp folder. A path that fails at some step keeps its source file, so the
 * returned list has the length and order of the input.
 */
#include "preview/chip_preview.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "chipsound/project_voices.h"
#include "core/item_texts.h"
#include "core/replacing_file.h"

namespace workbench {
namespace {

void AppendLittleEndian(std::string& bytes, std::uint32_t value, int size) {
  // Low byte first whatever the host's byte order: 8000 (0x1F40) in 4 bytes becomes 40 1F 00 00.
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AddLine(std::string& text, const std::string& line) {
  if (!text.empty())
    text += '\n';
  text += line;
}

}  // namespace

const VoiceItem* ItemOfPath(const VoiceProject& project, const std::string& path) {
  for (const VoiceItem& item : project.Items()) {
    // Items with id 0 never match, even if their path text is equal; of several matches the first
    // wins.
    if (item.id != 0 && ItemPathText(item) == path)
      return &item;
  }
  return nullptr;
}

bool RenderItemAsChip(const VoiceProject& project, const VoiceItem& item, ChipVoice& voice,
                      std::string& error) {
  error.clear();
  if (item.IsMute())
    return RenderSilence(ChipSilenceLength(item), ChipEntryRateHz(item), voice, error);
  // No encoding gives false with error still empty, which RenderPreviewAsChip takes as nothing to
  // report.
  const std::optional<ChipEncoding> encoding = ChipEncodingOf(project, item);
  if (!encoding)
    return false;
  return RenderVoiceFileAsChip(item.path, *encoding, ChipEntryRateHz(item), voice, error);
}

std::string ChipVoiceWaveFile(const ChipVoice& voice) {
  const long rate = std::lround(voice.playback_rate_hz);
  // The samples fit a RIFF size: kMaxChipVoiceSamples is far below 4 GiB.
  if (rate <= 0 || voice.samples.size() > kMaxChipVoiceSamples)
    return {};
  const auto data_size = static_cast<std::uint32_t>(voice.samples.size());
  // Five samples give pad 1: the RIFF size is 36 + 5 + 1 = 42, the data size stays 5, and the file
  // has 50 bytes.
  const std::uint32_t pad = data_size % 2;
  std::string bytes;
  bytes.reserve(44 + data_size + pad);
  bytes += "RIFF";
  AppendLittleEndian(bytes, 36 + data_size + pad, 4);
  bytes += "WAVEfmt ";
  AppendLittleEndian(bytes, 16, 4);
  AppendLittleEndian(bytes, 1, 2);  // PCM
  AppendLittleEndian(bytes, 1, 2);  // mono
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(rate), 4);
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(rate), 4);  // bytes per second
  AppendLittleEndian(bytes, 1, 2);                                 // block align
  AppendLittleEndian(bytes, 8, 2);                                 // bits per sample
  bytes += "data";
  AppendLittleEndian(bytes, data_size, 4);
  bytes.append(voice.samples.begin(), voice.samples.end());
  if (pad != 0)
    bytes.push_back('\0');  // chunks are word-aligned
  return bytes;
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
      // The error code overload keeps a failed creation from throwing; no message is added for it
      // here, and creation is tried once per call.
      std::error_code ignored;
      std::filesystem::create_directories(temp_folder, ignored);
      folder_ready = true;
    }
    // Numbered by position in paths, so a path listed twice gets two files and skipped entries
    // leave gaps: the third path goes to AsChip3.wav.
    const std::string target = temp_folder + "/AsChip" + std::to_string(i + 1) + ".wav";
    error = WriteReplacingFile(target, bytes);
    if (!error.empty()) {
      AddLine(problems, error);
      continue;
    }
    played[i] = target;
  }
  return played;
}

}  // namespace workbench
