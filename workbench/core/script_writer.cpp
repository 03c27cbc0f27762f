/*
 * Composes the voice script and the table of a project in memory, then writes both to a folder.
 * ComposeScriptTexts runs ComposeScript first and goes on to ComposeTable only when that returns
 * kScriptWritten, so the checks on the settings guard both texts. The helpers append to a Lines
 * buffer, and the order of their calls is the layout of the file. WriteScriptFiles stores whatever
 * was composed, and a failed write outranks the composing result.
 */
#include "core/script_writer.h"

#include "core/device_catalogue.h"
#include "core/item_texts.h"
#include "core/project_editing.h"
#include "core/text_util.h"
#include "toolio/replacing_file.h"

namespace workbench {
namespace {

// A semicolon and 79 dashes, so the script's separator is 80 characters wide like the two table
// rules below.
const std::string kDashComment = ";" + std::string(79, '-');
const std::string kDashLine(80, '-');
const std::string kEqualsLine(80, '=');

class Lines {
 public:
  void Add(const std::string& line) {
    text_ += line;
    text_ += "\r\n";
  }
  // Mutable so that ComposeScriptTexts can move the text out instead of copying it.
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

std::string YesNo(bool yes) { return yes ? "\"Yes\"" : "\"No\""; }

// Adds one definition line per item in list order, its keyword chosen by kind and format. A mute
// of 250 gives ((250 * FS)/1000), which is 2000 with the FS of 8000 that ComposeScript defines
// before calling this.
void AddItemLines(Lines& script, const VoiceProject& project,
                  const std::vector<std::string>& voice_files) {
  for (size_t i = 0; i < project.Items().size(); ++i) {
    const VoiceItem& item = project.Items()[i];
    // Matched by list position, not by id; an empty or shorter voice_files falls back to the
    // item's own path.
    const std::string& path = i < voice_files.size() ? voice_files[i] : item.path;
    if (item.kind == VoiceKind::kMute) {
      script.Add(".Silence\t\t     " + ItemIdText(item.id) + "\t\t= ((" +
                 std::to_string(MuteMilliseconds(item)) + " * FS)/1000)");
    } else if (item.kind == VoiceKind::kRaw) {
      script.Add(".PCM\t\t\t     " + ItemIdText(item.id) + " \t\t= \"" + path + "\"");
    } else if (project.CompressionIndex() == 0) {
      // The format belongs to the project, not the item, so all compressed items of one script
      // share a keyword.
      script.Add(".ADPCM\t\t     " + ItemIdText(item.id) + "\t\t= \"" + path + "\"");
    } else {
      script.Add(".EQ01\t\t         " + ItemIdText(item.id) + "\t\t= \"" + path + "\"");
    }
  }
}

// Groups are numbered from 1 but stored from 0, hence g - 1. Sections are written up to
// GroupCount(), which includes groups without entries.
void AddGroupSections(Lines& script, const VoiceProject& project) {
  for (int g = 1; g <= project.GroupCount(); ++g) {
    const VoiceGroup& group = project.Groups()[static_cast<size_t>(g - 1)];
    std::string prefix = ".Section[" + std::to_string(g) + "] ";
    script.Add(prefix + "$Edge   =\t" + YesNo(group.edge == EdgeMode::kEdge));
    script.Add(prefix + "$Hold   =\t" + YesNo(group.hold == HoldMode::kHoldable));
    script.Add(prefix + "$ReTrg  =\t" + YesNo(group.retrigger == RetriggerMode::kRetrigger));
    script.Add("");
    // An empty group still gets one $Groups line, naming the silence DefSil that ComposeScript
    // defines near the top: (100 * 8000)/1000 = 800.
    if (group.entries.empty())
      script.Add(prefix + "$Groups =    DefSil  (8000) :0");
    for (const GroupEntry& entry : group.entries) {
      std::optional<size_t> index = project.IndexOfId(entry.id);
      // Mutes and unknown ids play at the script's FS.
      const bool has_rate = index && !project.Item(*index).IsMute();
      std::string rate_field =
          has_rate ? "(" + std::to_string(project.Item(*index).sample_rate) + ")" : "(8000)";
      script.Add(prefix + "$Groups = " + PadLeft(ItemIdText(entry.id), 8) + PadLeft(rate_field, 8) +
                 " :" + (entry.busy ? "1" : "0"));
    }
    script.Add(kDashComment);
  }
}

// Mutes are shown here by the number MuteMilliseconds reads from their name, so a name that is not
// a number appears as 1 mS.
void AddTableItems(Lines& table, const VoiceProject& project) {
  for (const VoiceItem& item : project.Items()) {
    std::string source =
        item.IsMute() ? "Mute: " + std::to_string(MuteMilliseconds(item)) + " mS" : item.path;
    table.Add(" " + PadRight(ItemIdText(item.id), 12) + PadRight(ItemTypeText(project, item), 14) +
              PadRight(ItemRateText(item), 10) + source);
  }
}

void AddTableGroups(Lines& table, const VoiceProject& project) {
  for (int g = 1; g <= project.GroupCount(); ++g) {
    const VoiceGroup& group = project.Groups()[static_cast<size_t>(g - 1)];
    table.Add("[Group:" + PadLeft(std::to_string(g), 4) + "]   " +
              (group.edge == EdgeMode::kEdge ? "[Edge]    " : "[Level]   ") +
              (group.hold == HoldMode::kHoldable ? "[Holdable]    " : "[Unholdable]  ") +
              (group.retrigger == RetriggerMode::kRetrigger ? "[Retrigger]" : "[Non-Retrigger]"));
    table.Add(kDashLine);
    if (group.entries.empty())
      table.Add(" (None)");
    for (const GroupEntry& entry : group.entries) {
      std::optional<size_t> index = project.IndexOfId(entry.id);
      // Stays empty for an id that no item has; the row then shows the id alone.
      std::string source;
      if (index) {
        // A mute shows its time as typed here.
        const VoiceItem& item = project.Item(*index);
        source = item.IsMute() ? ItemNameText(item) : item.path;
      }
      table.Add(" " + ItemIdText(entry.id) + "     " + source);
    }
    table.Add(kEqualsLine);
  }
}

// The digit between section and pack number in the table's Mode line: "Z1" and "1" give (Z121), or
// (Z171) for compression index 1.
std::string CompressionCode(const VoiceProject& project) {
  return project.CompressionIndex() == 1 ? "7" : "2";
}

// Composes the script; stops at the first failed check with its result.
int ComposeScript(Lines& script, const VoiceProject& project, const ScriptSettings& settings,
                  const std::vector<std::string>& voice_files) {
  script.Add(".Define        FS      = 8000");
  script.Add(kDashComment);
  script.Add(".Silence       DefSil  = ((100 * FS)/1000)");
  AddItemLines(script, project, voice_files);
  script.Add(kDashComment);
  // These checks follow the item lines, so a script that fails here still lists the items. The
  // first empty setting decides the code: with all three empty it is kScriptNoDeviceSection.
  if (settings.device_section.empty())
    return kScriptNoDeviceSection;
  if (settings.pack_number.empty())
    return kScriptNoPackNumber;
  if (settings.offset_text.empty())
    return kScriptNoOffset;
  script.Add(".Global         $Rck        = 8000000");
  script.Add(".Global        $Offset = " + settings.offset_text + "h");
  if (project.CompressionIndex() == 1) {
    script.Add(".Global        $Encoder    = 5 \"EQ01\" 26");
  }
  if (project.CompressionIndex() == 0 && project.AdpcmEncoderIndex() == 1)
    script.Add(".Global        $Search = " + std::to_string(kBestQualitySearchStates));
  // A text that VoiceOutputOfText does not recognise counts as not PWM and gets $RampEn "Yes".
  const std::optional<VoiceOutput> output = VoiceOutputOfText(settings.voice_output);
  const bool pwm = output && output->kind == VoiceOutput::Kind::kPwm;
  script.Add(std::string(".Global        $RampEn = ") + (pwm ? "\"No\"" : "\"Yes\""));
  int highest_used = project.HighestUsedGroup();
  // Since groups count from 1, 0 can stand for no group in use; the script then ends before
  // $SbtMax and the sections.
  if (highest_used == 0)
    return kScriptNoGroupEntry;
  script.Add(".Global        $SbtMax = " + std::to_string(highest_used));
  script.Add(kDashComment);
  AddGroupSections(script, project);
  return kScriptWritten;
}

void ComposeTable(Lines& table, const VoiceProject& project, const ScriptSettings& settings) {
  table.Add("[Source]    [Type]        [Rate]    [File path or Mute time]");
  table.Add(kDashLine);
  AddTableItems(table, project);
  table.Add(kEqualsLine);
  table.Add("Ramp-Type   : " + settings.voice_output);
  table.Add("Mode        : " + settings.trigger_mode + "(" + settings.device_section +
            CompressionCode(project) + settings.pack_number + ")");
  table.Add(settings.trigger_mode == settings.busy_mode_name ? "Output      : Busy-High(PB1)"
                                                             : "Output      : N.C.");
  table.Add(kEqualsLine);
  AddTableGroups(table, project);
}

}  // namespace

ScriptTexts ComposeScriptTexts(const VoiceProject& project, const ScriptSettings& settings,
                               const std::vector<std::string>& voice_files) {
  ScriptTexts texts;
  Lines script;
  texts.result = ComposeScript(script, project, settings, voice_files);
  // Taken before the result is tested, so a failed check still hands back the partial script, with
  // an empty table.
  texts.script = std::move(script.Text());
  if (texts.result != kScriptWritten)
    return texts;
  Lines table;
  ComposeTable(table, project, settings);
  texts.table = std::move(table.Text());
  return texts;
}

int WriteScriptFiles(const VoiceProject& project, const ScriptSettings& settings,
                     const std::string& temp_folder, const std::vector<std::string>& voice_files) {
  const ScriptTexts texts = ComposeScriptTexts(project, settings, voice_files);
  // Each file is replaced whole or not at all: a full disk never leaves half a script.
  if (!toolio::WriteWholeFile(temp_folder + "/Script.txt", texts.script).empty())
    return kScriptCannotCreate;
  // Script.txt is already replaced by now, so kTableCannotCreate leaves the new script in place.
  if (!toolio::WriteWholeFile(temp_folder + "/Table.txt", texts.table).empty())
    return kTableCannotCreate;
  // A failed check is reported only after both files are written.
  return texts.result;
}

}  // namespace workbench
