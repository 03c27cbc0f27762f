// Which folder a file dialog opens in. The audio, project and DAT dialogs each remember the
// folder of the last file chosen in them; sound files are looked for beside the project first,
// the DAT file is proposed beside the project, under the project's name.
#pragma once

#include <functional>
#include <string>

namespace workbench {

enum class FileDialogKind { kAudio, kProject, kDat, kOther };

// The kind of a dialog by its filter ("description|pattern"): WAV and other sound files,
// voice projects (*.vvp), DAT files (*.dat); kOther for anything else.
FileDialogKind DialogKindOf(const std::string& filter);
// The settings key under which a kind's folder is kept; empty for kOther, which keeps none.
std::string DialogFolderKey(FileDialogKind kind);

enum class DialogPurpose { kOpen, kSave };

// What the start folder is chosen from; each may be empty.
struct DialogFolderCandidates {
  std::string project_path;  // the open project's file (empty: untitled)
  std::string last_used;     // the folder kept for this kind of dialog
  std::string music_folder;  // the user's music folder (XDG)
};

// The folder a dialog opens in, the first of these that `is_folder` accepts; empty leaves the
// choice to the desktop:
// - sound files: the project's folder, the last used, the user's music folder;
// - saving a DAT file: the project's folder, the last used;
// - loading a DAT file, opening or saving a project: the last used, the project's folder;
// - any other dialog: none.
std::string StartFolder(FileDialogKind kind, DialogPurpose purpose,
                        const DialogFolderCandidates& candidates,
                        const std::function<bool(const std::string&)>& is_folder);

// The DAT file name offered for a project file: "demo.vvp" -> "demo.dat"; empty for an
// untitled project.
std::string SuggestedDatName(const std::string& project_path);

}  // namespace workbench
