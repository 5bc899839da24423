// Where the program keeps what it remembers between runs, in one place.
#pragma once

#include <QSettings>
#include <QString>

// The program's own settings (the user's, in the system's usual place).
QSettings KerflineSettings();

// The folder a file dialog opens in: the one last used, saved under Key,
// while it exists; else the user's Documents folder; else the home folder.
QString StartFolder(const QString& Key);
