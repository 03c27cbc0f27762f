// Between a project document and the voice project of the Compiler page.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/converted_voice.h"
#include "core/item_texts.h"
#include "core/wave_header.h"
#include "project_file/project_file.h"

namespace workbench {

namespace {

namespace fs = std::filesystem;

// The result's `restored` stays empty, which is how callers tell a refusal from a success; the
// line is 0-based on nothing but the document, so it points at the text the user can edit.
RestoreResult Refuse(size_t line, std::string message) {
  return {std::nullopt, {line, std::move(message)}};
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The time stays text all the way, so a mute typed as "0500" is shown and saved as "0500", not
// 500.
VoiceItem MuteItem(const std::string& time_text) {
  VoiceItem item;
  item.kind = VoiceKind::kMute;
  item.mute_time = time_text;
  return item;
}

// A prompt keeps its texts and recordings; its voice is one language's, chosen later.
VoiceItem PromptItem(const ProjectItem& stored, const std::string& project_folder) {
  VoiceItem item;
  item.kind = stored.kind;
  item.prompt = stored.prompt;
  item.name = stored.prompt;
  item.conversion = stored.conversion;
  // An empty recording must stay empty: resolved like a path, it would turn into the project
  // folder itself. No recording is looked up as a sound here, so a prompt adds nothing to
  // `missing_paths`.
  for (const auto& [code, variant] : stored.variants)
    item.variants[code] = {variant.text, variant.recording.empty()
                                             ? std::string()
                                             : ResolveWavePath(variant.recording, project_folder)};
  return item;
}

// Never fails: a file that cannot be used still yields an item, marked and listed in `restored`,
// so that one lost file does not cost the user the whole project.
VoiceItem WaveItem(const VoiceProject& project, const std::string& path, VoiceKind kind,
                   const std::optional<audioconv::Settings>& conversion,
                   RestoredProject& restored) {
  std::vector<std::string>& missing = restored.missing_paths;
  VoiceItem item;
  item.kind = kind;
  if (conversion) {
    // The second check runs only when the first reports nothing, so `error` holds the first reason
    // found.
    std::string error = FillConvertedItem(project, path, *conversion, item);
    if (error.empty())
      error = CheckSoundSource(path).problem;
    if (!error.empty()) {
      // Rate and size are cleared because the first step may have filled them in before the second
      // one failed.
      item.sample_rate = 0;
      item.size = 0;
      item.name = std::string(kMissingMark) + item.name;
      missing.push_back(path);
      std::error_code absent;
      // A source that is present but unusable lands in both lists; UnusableFilesMessage relies on
      // that when it takes such paths out of the missing ones.
      if (fs::exists(path, absent))
        restored.undecodable_sources.emplace_back(path, std::move(error));
    }
    return item;
  }
  // Set before the file is looked at, so a marked item keeps its path and saves again unchanged.
  item.path = path;
  const std::string file_name = fs::path(path).filename().string();
  // Only regular files are read: a fifo or device named by a project must not block the
  // workbench on its first header byte.
  const WaveInfo wave = ReadWaveInfo(path);
  if (!wave.Acceptable()) {
    item.name = std::string(kMissingMark) + file_name;
    missing.push_back(path);
    return item;
  }
  item.name = file_name;
  item.sample_rate = wave.sample_rate;
  // The size is asked of the project being built, whose compression RestoreProject has set by
  // then.
  item.size = project.SizeInChip(kind, wave.data_size);
  return item;
}

}  // namespace

// Works on the text of the paths alone, without touching the disk. With the folder "/w/song",
// "/w/song/voices/a.wav" is stored as "voices/a.wav", while "/w/shared/beep.wav" would become
// "../shared/beep.wav" and is therefore stored whole. The emptiness test has to come first, since
// an empty path has no first part to look at.
std::string StoredWavePath(const std::string& wave_path, const std::string& project_folder) {
  const fs::path wave = fs::path(wave_path).lexically_normal();
  const fs::path relative = wave.lexically_relative(fs::path(project_folder).lexically_normal());
  // A path that climbs out of the project's folder breaks as soon as the project moves to another
  // depth, even for files that never moved.
  if (relative.empty() || !wave.is_absolute() || *relative.begin() == "..")
    return wave.generic_string();
  return relative.generic_string();
}

// Tries the place beside the project first and the root only for a climbing path that is not found
// there.
std::string ResolveWavePath(const std::string& stored, const std::string& project_folder) {
  const fs::path path = fs::path(stored).lexically_normal();
  if (path.is_absolute())
    return path.string();
  const fs::path beside = (fs::path(project_folder) / path).lexically_normal();
  std::error_code error;
  // The error code keeps a failed lookup from throwing; it counts as not found.
  if (fs::exists(beside, error) || path.empty() || *path.begin() != "..")
    return beside.string();
  // Older projects stored files outside their folder as "../../usr/share/..."; such a path leads
  // back to the file it was saved from when only the root was shared, wherever the project is now.
  fs::path anchored("/");
  bool climbing = true;
  // Normalising has moved what is left of ".." to the front, so dropping the leading ones is
  // enough: "../../usr/share/beep.wav" becomes "/usr/share/beep.wav".
  for (const fs::path& part : path) {
    climbing = climbing && part == "..";
    if (!climbing)
      anchored /= part;
  }
  // When neither place has the file, the path beside the project is returned, and that is the one
  // the user sees reported.
  return fs::exists(anchored, error) ? anchored.string() : beside.string();
}

ProjectDocument DocumentOfProject(const VoiceProject& project, const ProjectSelection& selection,
                                  const std::string& project_folder) {
  ProjectDocument document;
  document.device = selection.device;
  document.trigger_mode = selection.trigger_mode;
  document.voice_output = selection.voice_output;
  document.compression_index = project.CompressionIndex();
  document.adpcm_encoder_index = project.AdpcmEncoderIndex();
  for (const VoiceItem& item : project.Items()) {
    // Id 0 means no id; written out as "I0000" it would be refused by the parser on the next open.
    if (item.id == 0)
      continue;
    ProjectItem stored;
    stored.id = ItemIdText(item.id);
    stored.kind = item.kind;
    // Prompts are told apart before the kind is looked at; their `value` stays empty.
    if (item.IsPrompt()) {
      stored.prompt = item.prompt;
      stored.conversion = item.conversion;
      for (const auto& [code, variant] : item.variants)
        stored.variants[code] = {variant.text,
                                 variant.recording.empty()
                                     ? std::string()
                                     : StoredWavePath(variant.recording, project_folder)};
    } else if (item.IsMute()) {
      stored.value = item.mute_time;
    } else {
      stored.value = StoredWavePath(item.path, project_folder);
      stored.conversion = item.conversion;
    }
    document.items.push_back(std::move(stored));
  }
  for (size_t g = 0; g < project.Groups().size(); ++g) {
    const VoiceGroup& group = project.Groups()[g];
    // The index becomes the 1-based number of the file: the first group is written as group 1.
    document.groups.push_back({static_cast<int>(g + 1), group.edge, group.hold, group.retrigger,
                               ItemListText(group), 0, group.name});
  }
  document.languages = project.Languages();
  return document;
}

RestoreResult RestoreProject(const ProjectDocument& document, const DeviceCatalogue& devices,
                             const IniFile& setup, const std::string& program_folder,
                             const std::string& project_folder) {
  // The device comes first because the lists of trigger modes and voice outputs are drawn from its
  // entry. The first problem found ends the restore, whereas unusable sound files do not.
  const DeviceEntry* entry = devices.EntryOf(document.device);
  if (!entry)
    return Refuse(document.device_line, "no device \"" + document.device + "\" in this kit");
  if (!Contains(TriggerModesOf(*entry, setup), document.trigger_mode))
    return Refuse(
        document.trigger_mode_line,
        "device " + document.device + " offers no trigger mode \"" + document.trigger_mode + "\"");
  if (!Contains(VoiceOutputsOf(*entry), document.voice_output))
    return Refuse(
        document.voice_output_line,
        "device " + document.device + " offers no voice output \"" + document.voice_output + "\"");

  RestoredProject restored;
  restored.selection = {document.device, document.trigger_mode, document.voice_output};
  restored.device_section = entry->section;
  restored.pack_number = PackNumber(setup, document.trigger_mode);
  const int group_count =
      ReadDeviceDescription(program_folder, entry->section, restored.pack_number).group_count;

  VoiceProject& project = restored.project;
  // The item list is still empty, so the size callback has no file to answer for. Compression is
  // set before the items because WaveItem asks the project for their sizes.
  project.SetCompression(document.compression_index, [](const std::string&) { return 0u; });
  project.SetAdpcmEncoder(document.adpcm_encoder_index);
  project.SetGroupCount(group_count);
  for (const ProjectGroup& group : document.groups) {
    // Only the upper bound is tested; the parser refuses group 0, for which the index below would
    // wrap around.
    if (group.number > project.GroupCount())
      return Refuse(group.line, "group " + std::to_string(group.number) + " is beyond the " +
                                    std::to_string(project.GroupCount()) +
                                    " groups of this device");
    VoiceGroup& target = project.MutableGroup(static_cast<size_t>(group.number - 1));
    target.edge = group.edge;
    target.hold = group.hold;
    target.retrigger = group.retrigger;
    target.name = group.name;
    // The parser checked the codes: six characters each, busy flag "0" or "1".
    target.entries.clear();
    // "I00031" splits into the id text "I0003" and the flag "1", giving item 3 with busy set.
    // Entries hold ids, not positions, so they can be filled in before the items exist.
    for (size_t i = 0; i + 6 <= group.item_list.size(); i += 6)
      target.entries.push_back(
          {ItemIdOfText(group.item_list.substr(i, 5)).value_or(0), group.item_list[i + 5] == '1'});
  }
  project.MutableLanguages() = document.languages;
  for (const ProjectItem& item : document.items) {
    const VoiceKind kind = item.kind;
    VoiceItem voice = !item.prompt.empty() ? PromptItem(item, project_folder)
                      : kind == VoiceKind::kMute
                          ? MuteItem(item.value)
                          : WaveItem(project, ResolveWavePath(item.value, project_folder), kind,
                                     item.conversion, restored);
    const std::optional<size_t> index = project.AddItem(std::move(voice));
    // Ids rise (checked when parsed), so the list never runs out of ids here.
    if (!index)
      return Refuse(item.line, "no item id left for " + item.id);
    // Replaces the id AddItem chose with the stored one, so that gaps survive and the group
    // entries set above still point at their items.
    project.MutableItem(*index).id = ItemIdOfText(item.id).value_or(0);
  }
  return {std::move(restored), {}};
}

// The heading is written even for an empty list, so callers check for that first.
std::string MissingFilesMessage(const std::vector<std::string>& missing_paths) {
  std::string text =
      "These voice files are missing or are no 8-bit mono wave files any more; "
      "their items are marked " +
      std::string(kMissingMark) + "in the file list:";
  for (const std::string& path : missing_paths)
    text += "\n" + path;
  return text;
}

std::string UnusableFilesMessage(const RestoredProject& restored) {
  std::string text;
  std::vector<std::string> others = restored.missing_paths;
  for (const auto& [path, reason] : restored.undecodable_sources) {
    text += (text.empty() ? "" : "\n") + ("A sound file cannot be decoded: " + reason);
    // Works on a copy and drops every equal path, so a source used by two items is not named as
    // missing as well.
    others.erase(std::remove(others.begin(), others.end(), path), others.end());
  }
  if (!others.empty())
    text += (text.empty() ? "" : "\n") + MissingFilesMessage(others);
  return text;
}

}  // namespace workbench
