/*
 * Builds the text of the C header from one project per language. Labels come from the first
 * language and are turned into unique macro names; playing times are added up per language and the
 * longest is written. Groups are matched by index, so each further project needs at least as many
 * groups as the first.
 */
#include "prompts/firmware_header.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/project_editing.h"
#include "core/wave_header.h"

namespace workbench {

namespace {

// Rounds down: 12000 samples at 8000 Hz give 1500 ms. An item with conversion settings uses its
// stored sample count; otherwise the file is read and its data bytes count as samples. A mute
// without a time and a voice without a rate count as 0.
int64_t ItemMilliseconds(const VoiceItem& item) {
  if (item.IsMute())
    return item.mute_time.empty() ? 0 : MuteMilliseconds(item);
  if (item.sample_rate == 0)
    return 0;
  const uint64_t samples =
      item.conversion ? item.converted_samples : ReadWaveInfo(item.path).data_size;
  return static_cast<int64_t>(samples * 1000 / item.sample_rate);
}

// What the firmware calls a group: its name, else its first entry's prompt or file name.
std::string GroupLabel(const VoiceProject& project, size_t group) {
  const VoiceGroup& voice_group = project.Groups()[group];
  if (!voice_group.name.empty())
    return voice_group.name;
  // front() needs at least one entry; FirmwareHeaderText skips empty groups before asking for a
  // label.
  const std::optional<size_t> first = project.IndexOfId(voice_group.entries.front().id);
  if (first) {
    const VoiceItem& item = project.Item(*first);
    if (item.IsPrompt())
      return item.prompt;
    if (!item.IsMute())
      return std::filesystem::path(item.path).stem().string();
  }
  return "GROUP_" + std::to_string(group + 1);
}

}  // namespace

std::string VoiceMacroName(const std::string& text) {
  std::string name = "VOICE_";
  bool gap = false;
  // An underscore is written only before a later letter or digit, so none is doubled or left at
  // the end. Bytes outside ASCII are separators too: "Tür 2" gives VOICE_T_R_2, and "!?" gives
  // VOICE_GROUP.
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      gap = true;
      continue;
    }
    if (gap && name.size() > 6)
      name += '_';
    gap = false;
    name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name.size() > 6 ? name : name + "GROUP";
}

// An entry whose id matches no item adds nothing; a group index out of range throws.
int64_t GroupMilliseconds(const VoiceProject& project, size_t group) {
  int64_t total = 0;
  for (const GroupEntry& entry : project.Groups().at(group).entries)
    if (const std::optional<size_t> index = project.IndexOfId(entry.id))
      total += ItemMilliseconds(project.Item(*index));
  return total;
}

std::string FirmwareHeaderText(const std::string& guard, const std::string& device,
                               const std::string& trigger_mode,
                               const std::vector<HeaderLanguage>& languages) {
  std::string text = "/* Voice groups of the " + device + " (" + trigger_mode +
                     "), written by the Velmora kit " + KIT_SW_VERSION + ".\n";
  for (const HeaderLanguage& language : languages)
    text += " * " + language.dat_file + ": checksum " + language.checksum +
            (language.code.empty() ? "" : " (" + language.code + ")") + "\n";
  text += " * Each group's playing time is the longest over the languages. */\n";
  const std::string stem = VoiceMacroName(guard).substr(6) + "_H";
  text += "#ifndef " + stem + "\n#define " + stem + "\n\n";
  text += "#define VOICE_DEVICE \"" + device + "\"\n";
  text += "#define VOICE_TRIGGER_MODE \"" + trigger_mode + "\"\n\n";
  if (languages.empty() || languages.front().project == nullptr)
    return text + "#endif\n";
  const VoiceProject& first = *languages.front().project;
  std::set<std::string> used;
  for (size_t g = 0; g < first.Groups().size(); ++g) {
    if (first.Groups()[g].entries.empty())
      continue;
    std::string name = VoiceMacroName(GroupLabel(first, g));
    // insert() refuses a name already used, so a second group labelled "Hello" becomes
    // VOICE_HELLO_2 and a third VOICE_HELLO_3.
    for (int n = 2; !used.insert(name).second; ++n)
      name = VoiceMacroName(GroupLabel(first, g)) + "_" + std::to_string(n);
    int64_t longest = 0;
    for (const HeaderLanguage& language : languages)
      longest = std::max(longest, GroupMilliseconds(*language.project, g));
    // The number is the group's position, not a running count: with only groups 1 and 3 filled,
    // the macros are 1 and 3.
    text += "#define " + name + " " + std::to_string(g + 1) + "\n";
    text += "#define " + name + "_MS " + std::to_string(longest) + "\n";
  }
  return text + "\n#endif\n";
}

}  // namespace workbench
