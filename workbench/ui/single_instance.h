// One workbench per desktop: a lock file named after the instance name in the user's runtime
// folder, held for the life of the object. Beside it, the running workbench listens on a local
// socket of the same name, where a second start hands over the project it was asked to open
// (ui/single_instance_message.h).
//
// Nothing another user can write is used: the folder is the user's runtime folder, or a private
// folder of the user's own (UserRuntimeFolder), never the shared temporary folder; a folder,
// lock file or socket that belongs to another user or that others may write is refused with the
// reason (Refusal()), and a connection from another user is closed unread.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace workbench {

inline constexpr const char* kInstanceName = "Velmora Zared Ivavudov";

// How long a connection may stay without a whole message before it is closed.
inline constexpr std::chrono::milliseconds kHandOverIdleLimit{3000};
// Connections served at once; more are closed at once.
inline constexpr int kMaxHandOverConnections = 8;
// Projects waiting for the one being opened; more (and a repeat of one waiting) are dropped.
inline constexpr std::size_t kMaxWaitingHandOvers = 16;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `folder` defaults to UserRuntimeFolder().
  explicit SingleInstance(const QString& folder = {});
  ~SingleInstance() override;
  // False when another workbench of this user holds the lock, or the lock was refused.
  bool Acquired() const { return acquired_; }
  // Why the folder or the lock file cannot be used ("... belongs to another user"); empty
  // when they can. A refused lock is neither taken nor a sign of another workbench.
  const std::string& Refusal() const { return refusal_; }
  QString LockPath() const { return path_; }
  QString ChannelPath() const { return channel_path_; }

  // The lock's holder: starts taking hand-overs (ProjectHandedOver). Needs the application
  // object. False when the channel cannot be opened; the lock is held all the same.
  bool Listen();
  // A second start: sends the project file at `path` (made absolute here) to the running
  // workbench. True once the whole message was delivered; false when `path` is no regular file,
  // no workbench listens, or the socket is not a private one of this user's.
  bool HandOver(const std::string& path) const;
  void SetIdleLimit(std::chrono::milliseconds limit) { idle_limit_ = limit; }

 signals:
  // A second start asked for this project file (absolute, a regular file when it arrived).
  // Never emitted again before the slot that took the last one returned (a slot may open a
  // modal box); projects that arrive meanwhile wait their turn.
  void ProjectHandedOver(const QString& path);

 private:
  void Accept(QLocalSocket* socket);
  void Read(QLocalSocket* socket);
  void Queue(const QString& path);
  void DeliverWaiting();

  QString path_;
  QString channel_path_;
  std::string refusal_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  bool acquired_ = false;
  std::chrono::milliseconds idle_limit_ = kHandOverIdleLimit;
  int connections_ = 0;
  std::deque<QString> waiting_;
  bool delivering_ = false;
};

}  // namespace workbench
