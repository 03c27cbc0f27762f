// One build at a time in a work folder: an exclusive record lock on the file "build.lock"
// inside it, held while the object lives and released by the kernel when the process ends,
// however it ends. The folder must be the user's own (toolio::OwnedFolder: not a link, not
// another user's); the file is opened without following a link, and only a regular file of the
// user's own is locked, so nothing planted at that name can stand in for it.
#pragma once

#include <string>

namespace workbench {

inline constexpr const char* kWorkFolderLockName = "build.lock";

class WorkFolderLock {
 public:
  WorkFolderLock() = default;
  ~WorkFolderLock();
  WorkFolderLock(const WorkFolderLock&) = delete;
  WorkFolderLock& operator=(const WorkFolderLock&) = delete;

  // Takes the lock of the existing folder `folder`. False when another process holds it or
  // the lock file cannot be used; Error() then says why in one line ("FOLDER is in use by
  // another build (process N)").
  bool Take(const std::string& folder);
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace workbench
