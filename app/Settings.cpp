/*
 * Opens the per-user settings store afresh on each call and reads dialog start folders from it.
 */
#include "Settings.h"

#include <QDir>
#include <QStandardPaths>

QSettings KerflineSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "kerfline", "kerfline");
}

QString StartFolder(const QString& Key) {
  QString folder = KerflineSettings().value(Key).toString();
  // An empty path needs its own test: QDir takes it as the current directory, which normally
  // exists.
  if (folder.isEmpty() || !QDir(folder).exists())
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  return folder;
}
