// Writes the voice script (temp/Script.txt, read by qv7gen) and the voice
// table (temp/Table.txt, copied into the setup log) of a voice project. Both
// are created anew, CR LF line ends, texts copied exactly as the grids hold them.
#pragma once

#include <string>
#include <vector>

#include "core/voice_project.h"

namespace workbench {

// The Compiler page's selections as the writer needs them. Empty texts mean
// "not available" and fail the step with the matching result code.
struct ScriptSettings {
  std::string device_section;  // "Z1"; empty: -4
  std::string pack_number;     // "1"; empty: -5
  std::string offset_text;     // Global/Offset of the description file; empty: -6
  std::string voice_output;    // "VOUT[PWM] - Level 1" or "COUT[DAC]"
  std::string trigger_mode;    // the mode list's text
  std::string busy_mode_name;  // PackName/Pack02 value (its mode drives PB1)
};

// States the search encoder keeps per sample for "Best quality" (`.Global $Search`): most of
// the gain of larger counts at well over a million samples a second.
inline constexpr int kBestQualitySearchStates = 8;

enum ScriptResult : int {
  kScriptWritten = 0,
  kScriptCannotCreate = -1,
  kTableCannotCreate = -2,
  kScriptNoDeviceSection = -4,
  kScriptNoPackNumber = -5,
  kScriptNoOffset = -6,
  kScriptNoGroupEntry = -7,
  kScriptConversionFailed = -8,  // a converted item's source could not be converted
};

// Writes <temp_folder>/Script.txt and <temp_folder>/Table.txt. A failed check
// leaves both texts as composed up to that point. A file that cannot be written
// whole (a full disk) is not replaced and gives -1 or -2. `voice_files`, when
// given, holds per item (list order) the file the script names instead of the
// item's path: the converted voice of a converted item; the table keeps the
// paths the user chose.
int WriteScriptFiles(const VoiceProject& project, const ScriptSettings& settings,
                     const std::string& temp_folder,
                     const std::vector<std::string>& voice_files = {});

// The same two texts without touching the disk, for previews and tests; the
// result code is that of WriteScriptFiles for the same input.
struct ScriptTexts {
  std::string script;
  std::string table;
  int result = kScriptWritten;
};
ScriptTexts ComposeScriptTexts(const VoiceProject& project, const ScriptSettings& settings,
                               const std::vector<std::string>& voice_files = {});

}  // namespace workbench
