// The user's settings files (window state, dialog folders, recent projects) through QSettings,
// which opens them by path. Each read and write first makes sure the file is the user's own
// (toolio::CheckUserFilePath): a link, a pipe or a folder of another user is left alone, a read
// then giving nothing and a write doing nothing.
#pragma once

#include <QString>
#include <QVariant>

namespace workbench {

// The value of `key` in the INI file `store`; an invalid QVariant when absent or refused.
QVariant ReadUserSetting(const QString& store, const QString& key);
// Sets `key`, or removes it when `value` is invalid.
void WriteUserSetting(const QString& store, const QString& key, const QVariant& value);

}  // namespace workbench
