/*
 * Lets one process per folder own a lock file and receive project paths from later starts. The
 * constructor tries the lock; the process that got it calls Listen, while one that did not can
 * call HandOver to send its path through a local socket in the same folder. The listener gathers
 * bytes per connection until ReadHandOver reaches a verdict, and emits ProjectHandedOver only for
 * an accepted path.
 */
#include "ui/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "ui/single_instance_message.h"

namespace workbench {
namespace {

constexpr int kSendTimeoutMs = 3000;

// A link to a regular file counts: file managers hand those over too.
bool IsRegularFile(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).isFile();
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder) {
  QString base = folder;
  if (base.isEmpty())
    base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty())
    base = QDir::tempPath();
  path_ = QDir(base).filePath(QString(kInstanceName) + ".lock");
  channel_path_ = QDir(base).filePath(QString(kInstanceName) + ".socket");
  lock_ = std::make_unique<QLockFile>(path_);
  // A lock left by a crashed workbench is taken over: QLockFile checks
  // whether its owner still runs.
  lock_->setStaleLockTime(0);
  // Does not wait for the lock. The stale time of zero turns off expiry by age, which would
  // otherwise count against a lock held for the whole run.
  acquired_ = lock_->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Listen() {
  if (!acquired_ || server_ != nullptr)
    return server_ != nullptr;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // The lock is ours, so a socket file left there belongs to a workbench that ended.
  QLocalServer::removeServer(channel_path_);
  if (!server_->listen(channel_path_))
    return false;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A path may arrive in several pieces, so the bytes so far are kept on the socket itself
        // and each connection has its own buffer.
        QByteArray received = socket->property("received").toByteArray();
        received += socket->read(static_cast<qint64>(kMaxHandOverBytes));
        const HandOverReading reading =
            ReadHandOver(std::string_view(received.constData(), received.size()), IsRegularFile);
        if (reading.state == HandOverState::kIncomplete) {
          socket->setProperty("received", received);
          return;
        }
        // One connection carries one message. abort() also leads to deleteLater, which waits for
        // the event loop, so the socket outlives this handler.
        socket->abort();
        if (reading.state == HandOverState::kTaken)
          emit ProjectHandedOver(QString::fromStdString(reading.path));
      });
    }
  });
  return true;
}

bool SingleInstance::HandOver(const std::string& path) const {
  const QFileInfo file(QString::fromStdString(path));
  if (!file.isFile())
    return false;
  // The path is made absolute because the receiving process may have another working directory.
  const std::string message = HandOverMessage(file.absoluteFilePath().toStdString());
  if (message.empty())
    return false;
  QLocalSocket socket;
  socket.connectToServer(channel_path_);
  if (!socket.waitForConnected(kSendTimeoutMs))
    return false;
  const qint64 size = static_cast<qint64>(message.size());
  if (socket.write(message.data(), size) != size)
    return false;
  // The timeout applies to each wait, not to the whole transfer. Success means the bytes were
  // written; no reply is read, so the receiver may still refuse the path.
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(kSendTimeoutMs))
      return false;
  }
  socket.disconnectFromServer();
  return true;
}

}  // namespace workbench
