#include "PatternFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <random>
#include <unordered_set>

#include "SysBase.h"

namespace Pattern {

namespace {

[[noreturn]] void Fail(const std::string& File, const std::string& Why) {
  throw Exception("Could not write " + File + ": " + Why);
}

[[noreturn]] void FailErrno(const std::string& File, int Errno) {
  Fail(File, std::strerror(Errno));
}

std::string NotRegular(mode_t Mode) {
  const char* what = S_ISDIR(Mode)                    ? " (a folder)"
                     : S_ISCHR(Mode) || S_ISBLK(Mode) ? " (a device)"
                     : S_ISFIFO(Mode)                 ? " (a pipe)"
                     : S_ISSOCK(Mode)                 ? " (a socket)"
                                                      : "";
  return std::string("not a regular file") + what;
}

std::string FolderOf(const std::string& Path) {
  const size_t at = Path.rfind('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : Path.substr(0, at);
}

// What File names once its links are followed: the file to replace, or the
// name a new file takes (a link may lead to a name not yet taken).
struct TTarget {
  std::string Path;
  bool Exists = false;
  struct stat St {};
};

TTarget Resolve(const std::string& File) {
  if (File.empty()) throw Exception("Could not write the file: it has no name.");
  std::string path = File;
  for (int hops = 0;; ++hops) {
    TTarget t;
    if (lstat(path.c_str(), &t.St) != 0) {
      if (errno != ENOENT) FailErrno(File, errno);
      t.Path = path;
      return t;
    }
    if (S_ISLNK(t.St.st_mode)) {
      if (hops == 40) FailErrno(File, ELOOP);
      std::string link(PATH_MAX, '\0');
      const ssize_t n = readlink(path.c_str(), link.data(), link.size());
      if (n < 0) FailErrno(File, errno);
      if (static_cast<size_t>(n) == link.size()) FailErrno(File, ENAMETOOLONG);
      link.resize(static_cast<size_t>(n));
      path = !link.empty() && link.front() == '/' ? link : FolderOf(path) + "/" + link;
      continue;
    }
    if (!S_ISREG(t.St.st_mode)) Fail(File, NotRegular(t.St.st_mode));
    t.Path = path;
    t.Exists = true;
    return t;
  }
}

// This host in a temporary's name: letters and digits only, so the name
// splits back into its parts.
const std::string& HostTag() {
  static const std::string tag = [] {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string t;
    for (const char* c = host; *c && t.size() < 24; ++c)
      if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) t += *c;
    return t.empty() ? std::string("host") : t;
  }();
  return tag;
}

std::string OwnStart() {
  return TempPrefix + std::to_string(getpid()) + "-" + HostTag() + "-";
}

// A new, empty temporary in Folder, made by this call alone (O_EXCL).
int MakeTemp(const std::string& Folder, const std::string& File, mode_t Mode, std::string& Temp) {
  static std::mt19937 random{std::random_device{}()};
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = Folder + "/" + OwnStart();
    for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Mode);
    if (fd >= 0) {
      Temp = std::move(name);
      return fd;
    }
    if (errno != EEXIST) FailErrno(File, errno);
  }
  FailErrno(File, EEXIST);
}

// 0 when all of it was written, else the system's reason.
int WriteAll(int Fd, const char* Data, size_t Size) {
  while (Size > 0) {
    const ssize_t n = write(Fd, Data, Size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    Data += n;
    Size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int RemoveLeftovers(const std::string& Folder) {
  DIR* dir = opendir(Folder.c_str());
  if (!dir) return 0;
  const std::string prefix = TempPrefix;
  const std::string host = "-" + HostTag() + "-";
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // ".kerfline-<pid>-<host>-<random>"
    size_t end = prefix.size();
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == prefix.size() || end - prefix.size() > 9 ||
        name.compare(end, host.size(), host) != 0)
      continue;
    const pid_t pid =
        static_cast<pid_t>(std::stol(name.substr(prefix.size(), end - prefix.size())));
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (unlinkat(dirfd(dir), name.c_str(), 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

TWholeFiles::~TWholeFiles() {
  Discard();
}

void TWholeFiles::Discard() {
  for (const TPart& p : FParts)
    if (!p.Temp.empty()) unlink(p.Temp.c_str());
  FParts.clear();
}

namespace {

// Whether this run has yet to rid Folder of leftovers (and from now on has
// not). Once a run is enough: leftovers are a killed run's, and reading the
// whole folder again for every file written would cost more than the write
// as the folder fills (600 names, one file each).
bool FirstWriteInto(const std::string& Folder) {
  static std::mutex lock;
  static std::unordered_set<std::string> swept;
  std::lock_guard<std::mutex> guard(lock);
  return swept.insert(Folder).second;
}

}  // namespace

int TWholeFiles::Begin(const std::string& File) {
  const TTarget target = Resolve(File);
  const std::string folder = FolderOf(target.Path);
  if (FirstWriteInto(folder)) RemoveLeftovers(folder);
  // A file replaced keeps its permissions (and, where the system lets us,
  // its owner and group); it is private until they are set.
  std::string temp;
  const int fd = MakeTemp(folder, File, target.Exists ? 0600 : 0666, temp);
  FParts.push_back({File, target.Path, temp, 0});
  int error = 0;
  if (target.Exists) {
    const struct stat& old = target.St;
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(fd, old.st_uid, old.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Another's file, or a group we are not in: ours, with its mode.
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  }
  if (error) {
    close(fd);
    unlink(temp.c_str());
    FParts.pop_back();
    FailErrno(File, error);
  }
  return fd;
}

void TWholeFiles::Add(const std::string& File, const std::string& Bytes) {
  const int fd = Begin(File);
  // Flushed to the disk and measured before it may take the target's place:
  // a write refused at the last buffer (a full disk) must not leave a short file.
  int error = WriteAll(fd, Bytes.data(), Bytes.size());
  if (!error && fdatasync(fd) != 0) error = errno;
  // Its end is its size, and asking for it is cheaper than a whole stat.
  const off_t size = error ? 0 : lseek(fd, 0, SEEK_END);
  if (!error && size < 0) error = errno;
  if (!error && static_cast<size_t>(size) != Bytes.size()) error = ENOSPC;
  if (close(fd) != 0 && !error) error = errno;
  if (error) {
    unlink(FParts.back().Temp.c_str());
    FParts.pop_back();
    FailErrno(File, error);
  }
}

void TWholeFiles::AddVia(const std::string& File,
                         const std::function<void(const std::string& TempPath)>& Fill) {
  const int fd = Begin(File);
  TPart& made = FParts.back();
  // The permissions the writer's file must end with: the temporary's.
  struct stat mode {};
  int closing = fstat(fd, &mode) != 0 ? errno : 0;
  made.Mode = mode.st_mode & 07777;
  const TPart part = made;
  auto drop = [&] {
    unlink(part.Temp.c_str());
    FParts.pop_back();
  };
  if (close(fd) != 0 && !closing) closing = errno;
  if (closing) {
    drop();
    FailErrno(File, closing);
  }
  try {
    Fill(part.Temp);
  } catch (...) {
    drop();
    throw;
  }
  // What the writer left there must be a whole regular file of ours.
  const int in = open(part.Temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  int error = in < 0 ? errno : 0;
  std::string why;
  struct stat st {};
  if (!error && fstat(in, &st) != 0) error = errno;
  if (!error && !S_ISREG(st.st_mode)) why = NotRegular(st.st_mode);
  if (!error && why.empty() && st.st_size == 0) why = "nothing was written";
  // A writer that made the file anew made it with its own permissions.
  if (!error && why.empty() && (st.st_mode & 07777) != part.Mode && fchmod(in, part.Mode) != 0)
    error = errno;
  if (!error && why.empty() && fsync(in) != 0) error = errno;
  if (in >= 0) close(in);
  if (error || !why.empty()) {
    drop();
    if (error) FailErrno(File, error);
    Fail(File, why);
  }
}

std::vector<std::string> TWholeFiles::Commit() {
  std::vector<std::string> files;
  for (TPart& p : FParts) {
    // The target may have changed while the file was written.
    struct stat st {};
    if (lstat(p.Target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      const std::string why =
          S_ISLNK(st.st_mode) ? "it was replaced while being written" : NotRegular(st.st_mode);
      const std::string file = p.File;
      Discard();
      Fail(file, why);
    }
    if (rename(p.Temp.c_str(), p.Target.c_str()) != 0) {
      const int error = errno;
      const std::string file = p.File;
      Discard();
      FailErrno(file, error);
    }
    p.Temp.clear();  // it is the file now
    files.push_back(p.File);
  }
  FParts.clear();
  return files;
}

void WriteWhole(const std::string& File, const std::string& Bytes) {
  TWholeFiles files;
  files.Add(File, Bytes);
  files.Commit();
}

void WriteWholeVia(const std::string& File,
                   const std::function<void(const std::string& TempPath)>& Fill) {
  TWholeFiles files;
  files.AddVia(File, Fill);
  files.Commit();
}

}  // namespace Pattern
