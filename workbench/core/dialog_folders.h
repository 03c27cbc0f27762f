// Which folder a file dialog opens in: the audio, project and DAT dialogs each remember the
// folder of the last file chosen in them; the DAT save dialog suggests the project's name.
#pragma once

#include <string>

namespace workbench {

enum class FileDialogKind { kAudio, kProject, kDat, kOther };

// The kind of a dialog by its filter ("description|pattern"): WAV and other sound files,
// voice projects (*.vvp), DAT files (*.dat); kOther for anything else.
FileDialogKind DialogKindOf(const std::string& filter);
// The settings key under which a kind's folder is kept; empty for kOther, which keeps none.
std::string DialogFolderKey(FileDialogKind kind);

// The DAT file name offered for a project file: "demo.vvp" -> "demo.dat"; empty for an
// untitled project.
std::string SuggestedDatName(const std::string& project_path);

}  // namespace workbench
