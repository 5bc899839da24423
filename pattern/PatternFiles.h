// Files written whole: every file the program writes is made beside its
// place under a temporary name, written, flushed and checked, and only then
// renamed over the file it replaces. On any failure the old file stays as it
// was and the temporary is removed; the message names the file asked for.
//
// What the target may be: a regular file (its permissions are kept), a name
// not yet taken (a new file gets 0666 less the umask), or a symbolic link to
// either (written through: the file it leads to is replaced, the link stays a
// link). A folder, a device, a pipe or a socket is refused ("not a regular
// file"), so nothing but the target is ever replaced.
//
// Temporaries are named ".kerfline-<pid>-<host>-<random>" in the target's
// folder. A run killed half way leaves its temporaries; a later run's first
// write into that folder removes those whose run (by its pid, on this host)
// is gone.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Pattern {

// Writes Bytes as File. Throws Exception ("Could not write FILE: reason").
void WriteWhole(const std::string& File, const std::string& Bytes);

// For writers that need a path (a PDF printer): Fill writes the file at
// TempPath, which it is given empty, and throws when it fails. Then it is
// checked and renamed into File's place as WriteWhole's bytes are.
void WriteWholeVia(const std::string& File,
                   const std::function<void(const std::string& TempPath)>& Fill);

// Several files, each written beside its place as it is added and all
// renamed into place by Commit, so a run that fails or stops half way
// replaces none of them. What is not committed is removed with the object.
class TWholeFiles {
 public:
  TWholeFiles() = default;
  ~TWholeFiles();
  TWholeFiles(const TWholeFiles&) = delete;
  TWholeFiles& operator=(const TWholeFiles&) = delete;

  void Add(const std::string& File, const std::string& Bytes);
  void AddVia(const std::string& File,
              const std::function<void(const std::string& TempPath)>& Fill);
  // Renames every file into place in the order added; returns the files as
  // they were named to Add. Throws when one cannot be (those before it are
  // in place, the others removed).
  std::vector<std::string> Commit();

 private:
  struct TPart {
    std::string File;    // as asked for, for messages
    std::string Target;  // the file replaced: File, or where its links lead
    std::string Temp;
    unsigned Mode = 0;  // the permissions a writer's file is to have (AddVia)
  };
  // Makes the part's temporary (open, for writing) and returns it.
  int Begin(const std::string& File);
  void Discard();
  std::vector<TPart> FParts;
};

// The temporaries' common start.
inline constexpr const char* TempPrefix = ".kerfline-";

// Removes from Folder the temporaries of runs of this program that no longer
// run (on this host, by this user); returns how many.
int RemoveLeftovers(const std::string& Folder);

}  // namespace Pattern
