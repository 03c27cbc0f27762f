// A prompt list: the product's prompts, one a row, as a product manager writes them and
// translators fill them in. CSV (RFC 4180: fields in double quotes may hold commas, doubled
// quotes and line breaks), UTF-8 with or without a byte order mark, a header row naming the
// columns:
//   name   the prompt's name (required, unique): the voice item's name, the recordings' file name
//   group  optional: the groups that play the prompt, numbers or names, several separated by
//          ';' or '|'
//   en, de, zh ...  one column per language code: the prompt's text in that language
//
// Contract: nothing here throws or trusts the file; every problem is one line
// "FILE:LINE: what is wrong (what was expected)".
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/voice_project.h"

namespace workbench {

inline constexpr size_t kMaxPromptListBytes = 16 * 1024 * 1024;

struct PromptRow {
  std::string name;
  std::vector<std::string> groups;           // as written: "3" or "Greeting"
  std::map<std::string, std::string> texts;  // by language code; line breaks made blanks
  size_t line = 0;                           // where the row starts
};

struct PromptList {
  std::string file;                    // as named in messages
  std::vector<std::string> languages;  // the header's order
  std::vector<PromptRow> rows;
};

struct PromptListResult {
  std::optional<PromptList> list;
  std::string error;
};

// The synthesizer voice a language code starts with ("cmn" for "zh", else the code).
std::string DefaultVoiceOf(const std::string& code);

PromptListResult ParsePromptList(std::string_view text, const std::string& file);
PromptListResult ReadPromptList(const std::string& path);

struct ImportReport {
  size_t added = 0;    // new prompts
  size_t updated = 0;  // prompts already in the project whose texts were set again
  std::vector<std::string> new_languages;
};

// Merges the list into the project. A prompt not yet there becomes a voice item at the end of
// the list (in the list's order), named after it, with the list's texts, placed at the end of
// its groups. A prompt already there (by name) gets the list's texts in the list's languages
// and keeps its recordings, groups, type and conversion. Languages new to the project are added
// (voice DefaultVoiceOf, 175 words a minute). A group given by name is the group of that name,
// or else the lowest group with no name, no entries and no number in the list, which gets the
// name. On failure (a group beyond the device's, no group left for a name, no item id left)
// the project is left as it was and the error names the file and line.
std::string ImportPromptList(VoiceProject& project, const PromptList& list, ImportReport& report);

}  // namespace workbench
