// Shared by the checks that a write the disk refuses is told and leaves no
// half file behind: the printer's and the export's.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <csignal>
#include <string>

// A folder whose disk is full: a small tmpfs filled to its last byte where
// this machine lets a test mount one, else a folder where this process may
// write no file larger than 512 bytes (the system's file size limit).
class TFullFolder {
 public:
  TFullFolder() {
    FMounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", Path()}) == 0;
  }
  ~TFullFolder() {
    Unlimit();
    if (FMounted) QProcess::execute("umount", {Path()});
  }
  TFullFolder(const TFullFolder&) = delete;
  TFullFolder& operator=(const TFullFolder&) = delete;
  QString Path() const { return FDir.path(); }
  // The reason the system gives for the write that fails.
  std::string Reason() const { return FMounted ? "the disk is full" : "file too large"; }
  // The system's error for it.
  int Errno() const { return FMounted ? ENOSPC : EFBIG; }
  // From now until Unlimit, writing a pattern there fails.
  void Limit() {
    if (FMounted) {
      struct statvfs fs {};
      statvfs(Path().toLocal8Bit().constData(), &fs);
      QFile fill(Path() + "/fill");
      fill.open(QIODevice::WriteOnly);
      fill.write(QByteArray(static_cast<qsizetype>(fs.f_bavail * fs.f_frsize), 'x'));
      return;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &FSaved);
    rlimit small = FSaved;
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    FLimited = true;
  }
  void Unlimit() {
    QFile::remove(Path() + "/fill");
    if (FLimited) setrlimit(RLIMIT_FSIZE, &FSaved);
    FLimited = false;
  }
  // The files in it, but the filling.
  QStringList Files() const {
    QStringList f = QDir(Path()).entryList(QDir::Files | QDir::Hidden);
    f.removeAll("fill");
    return f;
  }

 private:
  QTemporaryDir FDir;
  bool FMounted = false;
  bool FLimited = false;
  rlimit FSaved{};
};
