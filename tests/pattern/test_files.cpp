// Files written whole: through a link, never over a device, a pipe or a
// folder, the old file kept when anything fails, and a killed run's
// temporary cleared by the next write into its folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "PatternFiles.h"
#include "SysBase.h"

namespace {

using namespace Pattern;

// Checks that a file is replaced whole or left as it was, by watching content, mode and folder
// listing around each write. Most link and refusal checks run through both ways of writing:
// handing over the bytes, or giving a callback a temporary path to fill. TWholeFiles extends this
// to several files, which are prepared by Add and put in place together by Commit. The listings
// include hidden files, because a leftover temporary would otherwise go unseen. The last test ends
// a child process halfway through a write and lets the next write clear up after it.
QByteArray Contents(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because ASSERT needs a void function. A failed open ends only this helper, not
// the test that called it.
void Put(const QString& File, const QByteArray& Bytes) {
  QFile f(File);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

// stat follows links, so a link reports the mode of what it points to. A path that cannot be
// examined gives 0, which matches no file type.
mode_t ModeOf(const QString& File) {
  struct stat st {};
  return stat(File.toLocal8Bit().constData(), &st) == 0 ? st.st_mode : 0;
}

// Both forms of the helper, writing Bytes.
struct TForm {
  const char* Name;
  std::function<void(const std::string&, const std::string&)> Write;
};
// The tests name the form in their failure messages, so a fault in just one of them can be told
// apart.
const TForm Forms[] = {
    {"bytes", [](const std::string& F, const std::string& B) { WriteWhole(F, B); }},
    {"via a path",
     [](const std::string& F, const std::string& B) {
       // The callback gets the temporary's path, not F; F is dealt with only after the callback
       // returns.
       WriteWholeVia(F, [&](const std::string& Temp) {
         // As a writer given a path does: the file opened anew and truncated.
         QFile f(QString::fromStdString(Temp));
         // A short write counts as a failure too, otherwise a truncated file could replace a good
         // one.
         if (!f.open(QIODevice::WriteOnly) ||
             f.write(B.data(), static_cast<qint64>(B.size())) != static_cast<qint64>(B.size()))
           throw Exception("the writer failed");
       });
     }},
};

// Everything in the folder, hidden files too, by name, one space between.
std::string Entries(const QTemporaryDir& Dir) {
  // Hidden brings in names that begin with a dot, as the temporaries do, and System brings in
  // pipes and devices. Sorting by name lets the tests compare the listing with one fixed string.
  return QDir(Dir.path())
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
      .join(' ')
      .toStdString();
}

TEST(WholeFiles, ALinkIsWrittenThroughAndKeepsTheTargetsMode) {
  for (const TForm& form : Forms) {
    QTemporaryDir dir;
    const QString target = dir.filePath("target.svg"), link = dir.filePath("link.svg"),
                  chain = dir.filePath("chain.svg");
    Put(target, "old");
    ASSERT_EQ(chmod(target.toLocal8Bit().constData(), 0640), 0);
    // A relative link is resolved from the folder it lies in. A writer that took "target.svg" from
    // the current directory would miss the target.
    ASSERT_EQ(symlink("target.svg", link.toLocal8Bit().constData()), 0);  // relative
    ASSERT_TRUE(QFile::link(link, chain));                                // a link to a link
    for (const QString& name : {link, chain}) {
      // The bytes name the link used, so the second write cannot pass on what the first one left.
      const std::string bytes = "new through " + QFileInfo(name).fileName().toStdString();
      form.Write(name.toStdString(), bytes);
      EXPECT_TRUE(QFileInfo(name).isSymLink()) << form.Name << ": the link was replaced";
      EXPECT_EQ(Contents(target).toStdString(), bytes) << form.Name;
      EXPECT_EQ(ModeOf(target) & 07777, 0640u) << form.Name;
    }
    EXPECT_EQ(Entries(dir), "chain.svg link.svg target.svg") << form.Name;
    // A new file: what the umask leaves of 0666, not a temporary's 0600.
    const mode_t mask = umask(022);
    form.Write(dir.filePath("new.svg").toStdString(), "x");
    umask(mask);
    EXPECT_EQ(ModeOf(dir.filePath("new.svg")) & 07777, 0644u) << form.Name;
  }
}

TEST(WholeFiles, ADevicePipeOrFolderIsRefusedAndLeftAsItWas) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.svg"), folder = dir.filePath("folder.svg"),
                toDevice = dir.filePath("null.svg");
  // Opening a pipe for writing blocks until someone reads from it, so the refusal must come before
  // any such open or the test would hang.
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
  ASSERT_TRUE(QDir().mkdir(folder));
  // A link is judged by what it leads to, so this one must be refused just as the device is.
  ASSERT_TRUE(QFile::link("/dev/null", toDevice));
  const struct {
    QString File;
    mode_t Kind;
  } cases[] = {{"/dev/null", S_IFCHR}, {fifo, S_IFIFO}, {folder, S_IFDIR}, {toDevice, S_IFCHR}};
  const std::string before = Entries(dir);
  for (const TForm& form : Forms)
    for (const auto& c : cases) {
      std::string failure;
      try {
        form.Write(c.File.toStdString(), "pattern");
      } catch (const Exception& e) {
        failure = e.Message();
      }
      EXPECT_EQ(
          failure.rfind("Could not write " + c.File.toStdString() + ": not a regular file", 0), 0u)
          << form.Name << ": " << failure;
      // Had a finished temporary been renamed over the device or pipe, the path would now be a
      // regular file.
      EXPECT_EQ(ModeOf(c.File) & S_IFMT, c.Kind) << c.File.toStdString();
      EXPECT_EQ(Entries(dir), before) << form.Name << ": nothing left beside it";
    }
  EXPECT_TRUE(QFileInfo(toDevice).isSymLink());
}

TEST(WholeFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  QTemporaryDir dir;
  const QString file = dir.filePath("kept.pdf");
  Put(file, "old");
  // 304 characters with the extension, over the 255 bytes a file name may have on Linux.
  const std::string longName = dir.filePath(QString(300, 'N') + ".pdf").toStdString();
  const struct {
    const char* What;
    std::string File;
    std::function<void(const std::string&)> Fill;
    // A writer's own exception must arrive with its text unchanged, while failures found by the
    // helper open with "Could not write" and the path.
    std::string Message;  // the failure's whole message
  } cases[] = {
      {"the writer throws", file.toStdString(),
       [](const std::string&) { throw Exception("The printer stopped."); }, "The printer stopped."},
      {"the writer writes nothing", file.toStdString(), [](const std::string&) {},
       "Could not write " + file.toStdString() + ": nothing was written"},
      {"the writer takes the temporary away", file.toStdString(),
       [](const std::string& Temp) { unlink(Temp.c_str()); },
       "Could not write " + file.toStdString() + ": No such file or directory"},
      {"a name too long for the system", longName,
       [](const std::string& Temp) { Put(QString::fromStdString(Temp), "x"); },
       "Could not write " + longName + ": File name too long"},
      {"a folder that does not exist", dir.filePath("none/kept.pdf").toStdString(),
       [](const std::string& Temp) { Put(QString::fromStdString(Temp), "x"); },
       "Could not write " + dir.filePath("none/kept.pdf").toStdString() +
           ": No such file or directory"},
  };
  // The cases share one folder, so kept.pdf must survive each of them, including those that aim at
  // another name.
  for (const auto& c : cases) {
    std::string failure;
    try {
      WriteWholeVia(c.File, c.Fill);
    } catch (const Exception& e) {
      failure = e.Message();
    }
    EXPECT_EQ(failure, c.Message) << c.What;
    EXPECT_EQ(Contents(file), "old") << c.What;
    EXPECT_EQ(Entries(dir), "kept.pdf") << c.What;
  }
  // A name as long as the system takes is written: the temporary's name is
  // short whatever the file's.
  const QString longest = QString(251, 'N') + ".pdf";
  // 251 letters and ".pdf" make 255, the longest name allowed. Adding a suffix to the file's own
  // name for the temporary would exceed it.
  WriteWhole(dir.filePath(longest).toStdString(), "x");
  EXPECT_EQ(Entries(dir), longest.toStdString() + " kept.pdf");
}

TEST(WholeFiles, FilesAddedTogetherAreReplacedTogetherOrNotAtAll) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.svg"), b = dir.filePath("b.svg");
  Put(a, "old a");
  ASSERT_TRUE(QDir().mkdir(dir.filePath("c.svg")));
  {
    // The inner scope destroys the object without a Commit, which must remove the temporary
    // already prepared for a.
    TWholeFiles files;
    files.Add(a.toStdString(), "new a");
    // A folder in the way is reported by Add, before any of the files has been replaced.
    EXPECT_THROW(files.Add(dir.filePath("c.svg").toStdString(), "x"), Exception);
    // Given up before Commit: a is as it was, and nothing is left.
  }
  EXPECT_EQ(Contents(a), "old a");
  EXPECT_EQ(Entries(dir), "a.svg c.svg");
  TWholeFiles files;
  files.Add(a.toStdString(), "new a");
  files.Add(b.toStdString(), "new b");
  EXPECT_EQ(Contents(a), "old a") << "replaced before Commit";
  // Commit returns the paths in the order they were added, whether the file existed before, like
  // a, or is new, like b.
  EXPECT_EQ(files.Commit(), (std::vector<std::string>{a.toStdString(), b.toStdString()}));
  EXPECT_EQ(Contents(a), "new a");
  EXPECT_EQ(Contents(b), "new b");
  EXPECT_EQ(Entries(dir), "a.svg b.svg c.svg");
}

TEST(WholeFiles, AKilledRunsTemporaryIsClearedByTheNextWriteThere) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("names.pdf").toStdString();
  // A run killed while its writer works: its temporary stays behind.
  const pid_t child = fork();
  if (child == 0) {
    try {
      // Leaves the process from inside the callback, so no destructor gets to remove the
      // temporary, just as after a kill. _exit also skips the exit handlers and output buffers
      // copied from the parent.
      WriteWholeVia(file, [](const std::string& Temp) {
        Put(QString::fromStdString(Temp), "half");
        _exit(0);
      });
    } catch (...) {
    }
    // The child must never return into the test runner, or it would go on to run the remaining
    // tests a second time.
    _exit(1);
  }
  int status = 0;
  // Once this returns the child has ended, so the process number in its temporary's name no longer
  // stands for a running process.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string left = Entries(dir);
  EXPECT_EQ(left.rfind(TempPrefix + std::to_string(child) + "-", 0), 0u) << left;
  // Entries puts a space between names, so no space means exactly one file was left.
  EXPECT_EQ(left.find(' '), std::string::npos) << left;
  // Another's file of the same look, and a temporary of a run still going (ours), stay.
  Put(dir.filePath(".kerfline-notes.txt"), "keep");
  // Never committed, so its temporary stays in the folder until the test ends and stands for a
  // write still in progress by a live process.
  TWholeFiles running;
  running.AddVia(dir.filePath("other.pdf").toStdString(),
                 [](const std::string& Temp) { Put(QString::fromStdString(Temp), "mine"); });
  WriteWhole(file, "whole");
  EXPECT_EQ(Contents(QString::fromStdString(file)), "whole");
  const std::string mine = TempPrefix + std::to_string(getpid()) + "-";
  const std::string now = Entries(dir);
  // Our own temporary sorts first, since the digits of the process number come before the "n" of
  // the notes file.
  EXPECT_EQ(now.rfind(mine, 0), 0u) << now;
  // Everything after the first name must be exactly these two files. The child's temporary would
  // appear here if it had not been cleared.
  EXPECT_EQ(now.substr(now.find(' ')), " .kerfline-notes.txt names.pdf") << now;
}

}  // namespace
