// One workbench per desktop: a lock file named after the instance name in the
// user's runtime folder. The lock is held for the life of the object.
#pragma once

#include <memory>

#include <QLockFile>
#include <QString>

namespace workbench {

inline constexpr const char* kInstanceName = "Velmora Zared Ivavudov";

class SingleInstance {
 public:
  // `folder` defaults to the user's runtime folder (XDG_RUNTIME_DIR or the
  // temporary folder).
  explicit SingleInstance(const QString& folder = {});
  // False when another workbench of this user holds the lock.
  bool Acquired() const { return acquired_; }
  QString LockPath() const { return path_; }

 private:
  QString path_;
  std::unique_ptr<QLockFile> lock_;
  bool acquired_ = false;
};

}  // namespace workbench
