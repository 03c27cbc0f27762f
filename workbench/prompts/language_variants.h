// Languages as variants of one project: groups, attributes, mutes, device and settings are
// shared; each prompt has its recording or a spoken placeholder per language. The window, the
// command-line build and the header for the firmware all read a language's voices through here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "audioconv/audio_conversion.h"
#include "core/voice_project.h"
#include "prompts/speech_synthesizer.h"

namespace workbench {

// The name of a placeholder's item is marked, wherever the item is shown.
inline constexpr std::string_view kPlaceholderMark = "[placeholder] ";

// Spoken placeholders, kept in a cache folder of the user's as canonical 8-bit mono WAV files
// named by a key of the synthesizer, language, voice, speed, text and conversion settings: a
// changed text is a new file, an unchanged one is spoken once.
class PlaceholderVoices {
 public:
  PlaceholderVoices(std::string cache_folder, SpeechSynthesizer& speaker)
      : folder_(std::move(cache_folder)), speaker_(speaker) {}

  struct Voice {
    std::string path;     // the canonical WAV file
    std::string error;    // one line, empty on success
    bool spoken = false;  // made by this call (false: found in the cache)
  };
  // The placeholder of `text` in `language`, converted with `settings` (rate, trim, level).
  Voice Placeholder(const ProjectLanguage& language, const std::string& text,
                    const audioconv::Settings& settings);
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  SpeechSynthesizer& speaker_;
};

// "placeholders" in the user's cache folder; empty when there is none.
std::string DefaultPlaceholderFolder();

enum class PromptStatus { kRecorded, kPlaceholder, kMissing };
// What a prompt has in a language: a recording (a regular file at its path), a text to speak
// in its place, or neither (a recording that is named but missing counts as missing).
PromptStatus StatusOf(const VoiceItem& item, const std::string& code);
std::string_view PromptStatusText(PromptStatus status);  // "recorded", "placeholder", "missing"

struct LanguageProject {
  VoiceProject project;  // every prompt's voice that of the language; languages dropped
  std::vector<std::string> placeholders;  // prompts spoken, in list order
  std::string error;  // one line per prompt that has no voice in the language; empty when none
};
// The project as it sounds in language `code`: each prompt becomes a voice item of its
// recording (an 8-bit mono WAV file as it is, any other sound file converted with the item's
// settings or the default ones) or of its placeholder (marked, see kPlaceholderMark). Items that
// are no prompts, the groups and the settings stay as they are.
LanguageProject ProjectForLanguage(const VoiceProject& project, const std::string& code,
                                   PlaceholderVoices& placeholders);

// The DAT file of one language: FOLDER/NAME-LANG.dat (its setup log NAME-LANG.log beside it).
std::string LanguageDatPath(const std::string& folder, const std::string& project_name,
                            const std::string& code);
// Ends the setup log of a language's DAT file with the placeholders left in it, one a line
// (CR LF). Empty on success, else the reason naming the file.
std::string AppendPlaceholdersToSetupLog(const std::string& setup_log,
                                         const std::vector<std::string>& placeholders);

struct AssignedRecordings {
  std::vector<std::pair<std::string, std::string>> matched;  // prompt, file
  std::vector<std::string> unmatched;     // sound files named after no prompt (or a second file)
  std::vector<std::string> unreadable;    // "file: reason" of files the kit cannot read
  std::vector<std::string> placeholders;  // prompts still without a recording in the language
};
// "Assign recordings...": every sound file in `folder` (not its subfolders) whose name without
// extension is a prompt's name (letter case aside) becomes that prompt's recording in `code`.
// Files are taken in name order; a second file for one prompt is listed as unmatched. The
// project's language must exist; a folder that cannot be read gives an error and changes
// nothing.
std::string AssignRecordings(VoiceProject& project, const std::string& code,
                             const std::string& folder, AssignedRecordings& result);

}  // namespace workbench
