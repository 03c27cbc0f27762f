/*
 * Reads and writes single INI values, opening a short-lived QSettings in each call once the path
 * passes its check.
 */
#include "ui/user_settings.h"

#include <QSettings>

#include "toolio/user_file.h"

namespace workbench {

QVariant ReadUserSetting(const QString& store, const QString& key) {
  // A non-empty result from the check means the path is refused.
  if (store.isEmpty() || !toolio::CheckUserFilePath(store.toStdString(), false).empty())
    return {};
  return QSettings(store, QSettings::IniFormat).value(key);
}

void WriteUserSetting(const QString& store, const QString& key, const QVariant& value) {
  if (store.isEmpty() || !toolio::CheckUserFilePath(store.toStdString(), true).empty())
    return;
  // The destructor writes pending changes to the file on return.
  QSettings settings(store, QSettings::IniFormat);
  if (value.isValid())
    settings.setValue(key, value);
  else
    settings.remove(key);
}

}  // namespace workbench
