// Where the workbench keeps what belongs to the user rather than to the kit. An installed
// program folder may be read-only and is shared by every user, so the user's own files live in
// the XDG base directories, each in a folder "velmora-kit":
//   configuration  ${XDG_CONFIG_HOME:-~/.config}/velmora-kit      recent projects, column widths
//   data           ${XDG_DATA_HOME:-~/.local/share}/velmora-kit   production log, emulated chips
//   cache          ${XDG_CACHE_HOME:-~/.cache}/velmora-kit        work files of an installed kit
// A variable that is unset, empty or not an absolute path counts as unset, as the XDG rules say.
// Nothing here is Qt: the command-line build and the tests use it as the window does.
#pragma once

#include <string>

namespace workbench {

enum class UserFolderKind { kConfig, kData, kCache };

// The kit's folder in that base directory, without a trailing '/'. Not created. Empty when
// neither the variable nor HOME gives an absolute path.
std::string UserFolder(UserFolderKind kind);

// The user's configuration file `name` ("recent-projects.ini" ...), or empty text as above.
std::string UserConfigFile(const std::string& name);

// The folder, ending with '/', whose temp/ holds the window's work files (voice script and
// table, link script, tool logs, the image check's report, rendered preview sounds).
// A program folder whose temp/ is a folder this user may write (a kit built in place, such as
// build/kit) keeps them there: the program folder itself is returned. Otherwise
// (an installed kit) they go to the user's cache folder, whose temp/ is created here (0700). When
// that cannot be made, is a link or belongs to another user, the program folder is returned, so the
// steps fail with their usual texts. `program_folder` may end with '/' or not.
std::string KitWorkFolder(const std::string& program_folder);

// Why `path` may not hold the user's private files (locks, sockets): one line ("the folder PATH
// belongs to another user ...", "... is writable by other users"; a link or anything but a
// folder is refused, see toolio::OwnedFolder); empty when it may. With `create` it is made first
// (0700) when missing.
std::string PrivateFolderProblem(const std::string& path, bool create);

// The folder for the user's locks and sockets, never a shared one: XDG_RUNTIME_DIR when it
// names a private folder (as above); else "runtime-HOST" in the user's cache folder, made
// 0700 here. Empty, with the reason in *reason, when neither can be had.
std::string UserRuntimeFolder(std::string* reason);

}  // namespace workbench
