/*
 * Classifies a file dialog by the patterns in its filter and uses that kind to choose a settings
 * key and a start folder. StartFolder only ranks the candidates; whether a folder is usable is
 * left to the caller's `is_folder`, so nothing here touches the disk.
 */
#include "core/dialog_folders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace workbench {
namespace {

// Case is ignored by lowering the filter alone, so `pattern` must already be lower case. The
// search starts at the first '|': a pattern quoted in the description does not count, and a filter
// without a bar matches nothing.
bool HasPattern(const std::string& filter, const char* pattern) {
  std::string lower = filter;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const size_t bar = lower.find('|');
  return bar != std::string::npos && lower.find(pattern, bar) != std::string::npos;
}

}  // namespace

FileDialogKind DialogKindOf(const std::string& filter) {
  // The order decides for mixed filters: one that lists both *.vvp and *.wav is a project dialog.
  if (HasPattern(filter, "*.vvp"))
    return FileDialogKind::kProject;
  if (HasPattern(filter, "*.dat"))
    return FileDialogKind::kDat;
  // Matching is by substring, so "*.aif" also covers "*.aiff".
  for (const char* pattern : {"*.wav", "*.aif", "*.flac", "*.ogg", "*.opus", "*.mp3"}) {
    if (HasPattern(filter, pattern))
      return FileDialogKind::kAudio;
  }
  return FileDialogKind::kOther;
}

std::string DialogFolderKey(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kAudio:
      return "Folders/audio";
    case FileDialogKind::kProject:
      return "Folders/project";
    case FileDialogKind::kDat:
      return "Folders/dat";
    case FileDialogKind::kOther:
      break;
  }
  return {};
}

std::string StartFolder(FileDialogKind kind, DialogPurpose purpose,
                        const DialogFolderCandidates& candidates,
                        const std::function<bool(const std::string&)>& is_folder) {
  const std::string project_folder =
      candidates.project_path.empty()
          ? std::string()
          : std::filesystem::path(candidates.project_path).parent_path().string();
  // Holds pointers to avoid copying the texts; they stay valid because `project_folder` and
  // `candidates` outlive the loop below.
  std::vector<const std::string*> order;
  switch (kind) {
    case FileDialogKind::kAudio:
      order = {&project_folder, &candidates.last_used, &candidates.music_folder};
      break;
    case FileDialogKind::kDat:
      if (purpose == DialogPurpose::kSave)
        order = {&project_folder, &candidates.last_used};
      else
        order = {&candidates.last_used, &project_folder};
      break;
    case FileDialogKind::kProject:
      order = {&candidates.last_used, &project_folder};
      break;
    case FileDialogKind::kOther:
      break;
  }
  for (const std::string* folder : order) {
    // An untitled project, or a project path without a folder part, gives an empty text, which is
    // passed over before `is_folder` is asked.
    if (!folder->empty() && is_folder(*folder))
      return *folder;
  }
  return {};
}

std::string SuggestedDatName(const std::string& project_path) {
  const std::filesystem::path path(project_path);
  // A path ending in a slash has no stem and gets no suggestion. Only the last extension is
  // replaced: "a.b.vvp" gives "a.b.dat".
  if (project_path.empty() || path.stem().empty())
    return {};
  return path.stem().string() + ".dat";
}

}  // namespace workbench
