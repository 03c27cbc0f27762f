#include "ui/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace workbench {

SingleInstance::SingleInstance(const QString& folder) {
  QString base = folder;
  if (base.isEmpty())
    base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty())
    base = QDir::tempPath();
  path_ = QDir(base).filePath(QString(kInstanceName) + ".lock");
  lock_ = std::make_unique<QLockFile>(path_);
  // A lock left by a crashed workbench is taken over: QLockFile checks
  // whether its owner still runs.
  lock_->setStaleLockTime(0);
  acquired_ = lock_->tryLock(0);
}

}  // namespace workbench
