// The voice project file: a small UTF-8 text that keeps a Compiler page
// between runs (device, trigger mode, voice output, compression format, ADPCM encoder, the
// voice items in order with their ids, the groups with their attributes and
// item codes). The format is described in the README ("Voice project files").
//
// Contract:
// - ParseProjectText never throws and never trusts its input: every problem
//   is a ProjectError naming the 1-based line (0 for the file as a whole).
//   It checks the file's own consistency (ids "I" + 4 digits rising down the
//   list, types, mute times 1..60000 as the mute box accepts them, conversion
//   settings in the converter's ranges, group codes
//   naming listed items with busy flag 0/1, paths without control characters
//   or double quotes, size limits); the catalogue checks are in
//   ApplyProjectDocument.
// - WAV paths are stored relative to the project file's folder where they lie
//   below it, with '/' separators; others stay absolute, so a project moved to
//   another depth still finds the files that did not move.
// - Saving writes CR LF line ends; reading accepts CR LF, LF and CR.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/device_catalogue.h"
#include "core/ini_file.h"
#include "core/voice_project.h"

namespace workbench {

inline constexpr std::string_view kProjectMagic = "Velmora voice project 1";
// The first line of a project holding converted items, which need their "convert" lines; a
// project without one keeps the first line above, so it saves byte for byte as it was read.
inline constexpr std::string_view kProjectMagicConverted = "Velmora voice project 2";
// The first line of a project made from a prompt list: its languages, each prompt's text and
// recording per language, and group names. Written only for such a project, so older projects
// keep their first line.
inline constexpr std::string_view kProjectMagicLanguages = "Velmora voice project 3";
inline constexpr std::string_view kProjectFileFilter = "Voice project (*.vvp)|*.vvp";
inline constexpr std::string_view kProjectExtension = ".vvp";
// Larger files are refused before they are read: a project of 9999 items
// with long paths stays far below this.
inline constexpr size_t kMaxProjectFileBytes = 8 * 1024 * 1024;
inline constexpr size_t kMaxGroupEntries = 4096;

// A prompt's text and recording in one language, the recording's path as stored.
struct ProjectVariant {
  std::string text;
  std::string recording;
  bool operator==(const ProjectVariant&) const = default;
};

struct ProjectItem {
  std::string id;  // "I0001"
  VoiceKind kind = VoiceKind::kRaw;
  // WAV path as stored (relative or absolute), or the mute time as typed; empty for a prompt.
  std::string value;
  size_t line = 0;  // where it was read; 0 for a document made in memory
  // A sound file that is converted for the chip, and how (its "convert" line); for a prompt,
  // how its recordings and placeholders are converted.
  std::optional<audioconv::Settings> conversion;
  std::string prompt;                              // a prompt's name; empty for any other item
  std::map<std::string, ProjectVariant> variants;  // a prompt's, by language code
};

struct ProjectGroup {
  int number = 0;  // 1-based
  EdgeMode edge = EdgeMode::kLevel;
  HoldMode hold = HoldMode::kUnHoldable;
  RetriggerMode retrigger = RetriggerMode::kNonRetrigger;
  std::string item_list;  // concatenated six-character item codes
  size_t line = 0;
  std::string name;  // empty: none
};

// Everything a project file holds, as stored.
struct ProjectDocument {
  std::string device;           // device symbol
  std::string trigger_mode;     // the mode list's text
  std::string voice_output;     // "VOUT[PWM] - Level 1" ...
  int compression_index = 0;    // 0 "4-bit ADPCM", 1 "5-bit u-Law"
  int adpcm_encoder_index = 0;  // 0 "Standard" (no line in the file), 1 "Best quality"
  std::vector<ProjectItem> items;
  std::vector<ProjectGroup> groups;  // rising group numbers
  std::vector<ProjectLanguage> languages;
  // Lines of the three choices, for errors found against the catalogue.
  size_t device_line = 0;
  size_t trigger_mode_line = 0;
  size_t voice_output_line = 0;
};

struct ProjectError {
  size_t line = 0;  // 1-based; 0 when the file as a whole is at fault
  std::string message;
  // "line 12: unknown item type "wave"" or the message alone for line 0.
  std::string Text() const;
};

struct ParsedProject {
  std::optional<ProjectDocument> document;  // set on success
  ProjectError error;                       // set on failure
};

ParsedProject ParseProjectText(std::string_view text);
std::string SerializeProject(const ProjectDocument& document);

// Reads and parses a file; a missing, unreadable or oversized file is a
// line-0 error.
ParsedProject ReadProjectFile(const std::string& path);
// Writes through a temporary file in the same folder and renames it, so a
// failed save never leaves a half-written project behind. Empty on success,
// else the reason.
std::string WriteProjectFile(const std::string& path, const ProjectDocument& document);

// WAV path as stored: relative to `project_folder` when the file lies below
// it, absolute otherwise; '/' separators either way.
std::string StoredWavePath(const std::string& wave_path, const std::string& project_folder);
// Absolute, normalised path of a stored WAV path. A relative path that climbs out of the
// folder (as older saves wrote) and is missing there is tried from the root, the place it was
// saved from when the project and the file shared only the root.
std::string ResolveWavePath(const std::string& stored, const std::string& project_folder);

// The Compiler page's choices that go with a project.
struct ProjectSelection {
  std::string device;
  std::string trigger_mode;
  std::string voice_output;
};

// A document of the page's current state; WAV paths stored relative to
// `project_folder`.
ProjectDocument DocumentOfProject(const VoiceProject& project, const ProjectSelection& selection,
                                  const std::string& project_folder);

// A project restored from a document, checked against the catalogue.
struct RestoredProject {
  VoiceProject project;
  ProjectSelection selection;
  std::string pack_number;     // of the trigger mode
  std::string device_section;  // "Z1"
  // Items whose WAV file is missing or no longer an 8-bit mono WAV file. They
  // keep their id, type, path and group entries; their name carries
  // kMissingMark, rate and size read "0", so the page shows them and a
  // compile fails rather than building from a different file.
  std::vector<std::string> missing_paths;
  // Of those, the converted items' sources that are there but cannot be decoded: the path and
  // the converter's line naming the file and why.
  std::vector<std::pair<std::string, std::string>> undecodable_sources;
};
inline constexpr std::string_view kMissingMark = "[missing] ";

struct RestoreResult {
  std::optional<RestoredProject> restored;
  ProjectError error;
};

// Checks the document against the catalogue (the device exists, offers the
// trigger mode and the voice output; group numbers within the device's group
// count), reads each WAV file's rate and size as "Add File" does, and builds
// the project with the group count of the device folder's description file.
RestoreResult RestoreProject(const ProjectDocument& document, const DeviceCatalogue& devices,
                             const IniFile& setup, const std::string& program_folder,
                             const std::string& project_folder);

// Text of the box listing missing WAV files, one path a line.
std::string MissingFilesMessage(const std::vector<std::string>& missing_paths);

// What keeps a restored project's files from compiling: the sources that cannot be decoded,
// each with its reason, then MissingFilesMessage of the others; empty when there are none.
std::string UnusableFilesMessage(const RestoredProject& restored);

}  // namespace workbench
