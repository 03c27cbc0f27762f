// Files the kit keeps for the user in the user's own folders (the fit's cache, the production
// log, the window's state). Such a folder may be reachable by another user (a shared home, a
// cache folder set by the environment, a run as root), so nothing here ever writes through a
// link someone planted: the folder is opened without following a link at its last name and
// refused when another user owns it, every file in it is opened relative to that folder
// without following a link, the temporary of a replacement lives in the same folder and is
// renamed there, and anything but a regular file (a link, a pipe, a device) is refused without
// blocking on it.
//
// Failures come back as one line naming the path and the reason ("cannot write PATH: ..."),
// empty text meaning success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace toolio {

// A folder of the user's, open for the calls below.
class OwnedFolder {
 public:
  OwnedFolder() = default;
  ~OwnedFolder();
  OwnedFolder(const OwnedFolder&) = delete;
  OwnedFolder& operator=(const OwnedFolder&) = delete;

  // Opens `path` (with `create`, making it and its missing parents first, mode 0700). Refused
  // when its last name is a link or not a folder, or when it belongs to another user than the
  // effective one. Empty on success, else "the folder PATH ...".
  std::string Open(const std::string& path, bool create);

  int Descriptor() const { return descriptor_; }
  const std::string& Path() const { return path_; }

 private:
  int descriptor_ = -1;
  std::string path_;
};

// The bytes of the regular file `path` in a folder of the user's, when it holds at most
// `max_bytes`. Nullopt when it is missing, too large, a link or anything but a regular file
// (with the reason in `error` when given).
std::optional<std::string> ReadUserFile(const std::string& path, std::size_t max_bytes,
                                        std::string* error = nullptr);

// At most the first `bytes` bytes of the regular file `path`, refused as ReadUserFile refuses.
std::optional<std::string> ReadUserFileStart(const std::string& path, std::size_t bytes);

// At most `bytes` bytes of the regular file `path` from `offset` on (fewer at its end), refused
// as ReadUserFile refuses; `size`, when given, receives the file's size.
std::optional<std::string> ReadUserFileRange(const std::string& path, std::uint64_t offset,
                                             std::size_t bytes, std::uint64_t* size = nullptr);

// Replaces `path` with `bytes` whole or not at all (a temporary beside it, synced, renamed over
// it; the folder made when missing). A name that is a link or not a regular file is refused and
// left as it is. A replaced file keeps its permissions; a new one gets 0666 less the umask.
std::string ReplaceUserFile(const std::string& path, std::string_view bytes);

// Appends `line` and a line end to the text file `path` in one write, creating the file (and
// folder) when missing. `header` and a line end go first when the file is empty; a line end
// goes first when the file does not end in one, so the line always stands on its own. A write
// cut short is cut off again (the file keeps its previous length). A pipe at the path is
// refused without waiting for a reader.
std::string AppendUserLine(const std::string& path, std::string_view header, std::string_view line);

// Moves the regular file `path` aside to "PATH.old" (or ".old.2", ".old.3" ... when taken) in the
// same folder, never over an existing name. Empty when moved.
std::string MoveUserFileAside(const std::string& path);

// Whether a library that reads and writes by path (QSettings) may use `path`: its folder is the
// user's and the name is missing or a regular file. With `create_folder` the folder is made
// first when missing (as a write would). Empty when so. Only as good as the folder: another
// user who may write there could still swap the name between this check and the library's use.
std::string CheckUserFilePath(const std::string& path, bool create_folder);

}  // namespace toolio
