// One workbench per desktop: a lock file named after the instance name in the user's runtime
// folder, held for the life of the object. Beside it, the running workbench listens on a local
// socket of the same name, where a second start hands over the project it was asked to open
// (ui/single_instance_message.h).
#pragma once

#include <memory>
#include <string>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace workbench {

inline constexpr const char* kInstanceName = "Velmora Zared Ivavudov";

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `folder` defaults to the user's runtime folder (XDG_RUNTIME_DIR, else a folder of the
  // user's own that Qt makes in the temporary folder).
  explicit SingleInstance(const QString& folder = {});
  ~SingleInstance() override;
  // False when another workbench of this user holds the lock.
  bool Acquired() const { return acquired_; }
  QString LockPath() const { return path_; }
  QString ChannelPath() const { return channel_path_; }

  // The lock's holder: starts taking hand-overs (ProjectHandedOver). Needs the application
  // object. False when the channel cannot be opened; the lock is held all the same.
  bool Listen();
  // A second start: sends the project file at `path` (made absolute here) to the running
  // workbench. True once the whole message was delivered; false when `path` is no regular file
  // or no workbench listens.
  bool HandOver(const std::string& path) const;

 signals:
  // A second start asked for this project file (absolute, a regular file when it arrived).
  void ProjectHandedOver(const QString& path);

 private:
  QString path_;
  QString channel_path_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  bool acquired_ = false;
};

}  // namespace workbench
