#include "PatternFiles.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cstdio>

#include "SysBase.h"

namespace Pattern {

void WriteWholeVia(const std::string& File, const std::function<void(const std::string& TempPath)>& Fill) {
  const QFileInfo target(QString::fromStdString(File));
  QTemporaryFile part(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
  if (!part.open()) throw Exception("Could not write " + File + ": " + part.errorString().toStdString());
  part.close();
  Fill(part.fileName().toStdString());
  // A temporary file is private to its owner; the export is an ordinary file.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(part.fileName().toLocal8Bit().constData(), 0666 & ~mask);
  if (std::rename(part.fileName().toLocal8Bit().constData(),
                  target.absoluteFilePath().toLocal8Bit().constData()) != 0)
    throw Exception("Could not write " + File + ".");
  part.setAutoRemove(false);  // it is the file now
}

}  // namespace Pattern
