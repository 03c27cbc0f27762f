#include "ui/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "ui/single_instance_message.h"
#include "userfolders/user_folders.h"

namespace workbench {
namespace {

constexpr int kSendTimeoutMs = 3000;

// A link to a regular file counts: file managers hand those over too.
bool IsRegularFile(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).isFile();
}

// Why the lock file or socket at `path` may not be used; empty when it may (or is not there).
std::string PrivateFileProblem(const QString& path, mode_t type) {
  struct stat status {};
  if (lstat(QFile::encodeName(path).constData(), &status) != 0)
    return {};
  if ((status.st_mode & S_IFMT) != type)
    return type == S_IFSOCK ? "is not a socket" : "is not a regular file";
  if (status.st_uid != geteuid())
    return "belongs to another user";
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "is writable by other users";
  return {};
}

// Whether the process at the other end of a connected local socket is this user's.
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                    &size) == 0 &&
         peer.uid == geteuid();
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder) {
  std::string base = folder.toStdString();
  if (base.empty()) {
    base = UserRuntimeFolder(&refusal_);
    if (base.empty())
      return;
  } else if (std::string problem = PrivateFolderProblem(base, false); !problem.empty()) {
    refusal_ = std::move(problem);
    return;
  }
  const QDir dir(QString::fromStdString(base));
  path_ = dir.filePath(QString(kInstanceName) + ".lock");
  channel_path_ = dir.filePath(QString(kInstanceName) + ".socket");
  if (const std::string problem = PrivateFileProblem(path_, S_IFREG); !problem.empty()) {
    refusal_ = "the lock file " + path_.toStdString() + " " + problem;
    return;
  }
  lock_ = std::make_unique<QLockFile>(path_);
  // A lock left by a crashed workbench is taken over: QLockFile checks
  // whether its owner still runs.
  lock_->setStaleLockTime(0);
  acquired_ = lock_->tryLock(0);
  if (acquired_)
    chmod(QFile::encodeName(path_).constData(), 0600);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Listen() {
  if (!acquired_ || server_ != nullptr)
    return server_ != nullptr;
  auto server = std::make_unique<QLocalServer>(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // The lock is ours, so a socket file left there belongs to a workbench that ended.
  QLocalServer::removeServer(channel_path_);
  if (!server->listen(channel_path_) || !PrivateFileProblem(channel_path_, S_IFSOCK).empty())
    return false;
  server_ = server.release();
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection())
      Accept(socket);
  });
  return true;
}

void SingleInstance::Accept(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  const auto served = server_->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size();
  if (served > kMaxHandOverConnections || !PeerIsThisUser(*socket)) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  // A client that connects and says nothing must not hold a connection for ever.
  QTimer::singleShot(idle_limit_, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
}

void SingleInstance::Read(QLocalSocket* socket) {
  QByteArray received = socket->property("received").toByteArray();
  received += socket->read(static_cast<qint64>(kMaxHandOverBytes));
  const HandOverReading reading =
      ReadHandOver(std::string_view(received.constData(), received.size()), IsRegularFile);
  if (reading.state == HandOverState::kIncomplete) {
    socket->setProperty("received", received);
    return;
  }
  socket->abort();
  if (reading.state == HandOverState::kTaken)
    Queue(QString::fromStdString(reading.path));
}

void SingleInstance::Queue(const QString& path) {
  if (waiting_.size() >= kMaxWaitingHandOvers ||
      std::find(waiting_.begin(), waiting_.end(), path) != waiting_.end())
    return;
  waiting_.push_back(path);
  // A slot still busy with the last project (in a modal box's event loop) returns first.
  if (!delivering_)
    DeliverWaiting();
}

void SingleInstance::DeliverWaiting() {
  delivering_ = true;
  while (!waiting_.empty()) {
    const QString next = waiting_.front();
    waiting_.pop_front();
    emit ProjectHandedOver(next);
  }
  delivering_ = false;
}

bool SingleInstance::HandOver(const std::string& path) const {
  const QFileInfo file(QString::fromStdString(path));
  if (!file.isFile())
    return false;
  const std::string message = HandOverMessage(file.absoluteFilePath().toStdString());
  if (message.empty() || channel_path_.isEmpty())
    return false;
  // A project's path goes only to a socket that this user made and only this user may use.
  if (!PrivateFileProblem(channel_path_, S_IFSOCK).empty())
    return false;
  QLocalSocket socket;
  socket.connectToServer(channel_path_);
  if (!socket.waitForConnected(kSendTimeoutMs) || !PeerIsThisUser(socket))
    return false;
  const qint64 size = static_cast<qint64>(message.size());
  if (socket.write(message.data(), size) != size)
    return false;
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(kSendTimeoutMs))
      return false;
  }
  socket.disconnectFromServer();
  return true;
}

}  // namespace workbench
