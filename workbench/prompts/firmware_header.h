// The C header a firmware engineer includes so that the microcontroller and the chip agree:
// one macro per voice group that plays something, named after the group (its name, or that of
// its first entry) with its number, and its longest playing time over the languages; the
// device and trigger mode; a comment with the kit version and each DAT file's checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/voice_project.h"

namespace workbench {

struct HeaderLanguage {
  std::string code;             // empty for a project without languages
  const VoiceProject* project;  // the language's voices (ProjectForLanguage)
  std::string dat_file;         // file name of its DAT file
  std::string checksum;         // the image checksum, four hexadecimal digits
};

// "VOICE_" + the text in capitals, every run of other characters one '_' ("Good night!" ->
// VOICE_GOOD_NIGHT).
std::string VoiceMacroName(const std::string& text);

// Milliseconds group `group` (0-based) plays: its entries one after another.
int64_t GroupMilliseconds(const VoiceProject& project, size_t group);

// The header's text; `guard` names the include guard's macro stem (the header's file name).
std::string FirmwareHeaderText(const std::string& guard, const std::string& device,
                               const std::string& trigger_mode,
                               const std::vector<HeaderLanguage>& languages);

}  // namespace workbench
