/*
 * Looks for each shipped font file through an ordered list of folders and registers the first copy
 * that loads.
 */
#include "PatternFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace {

struct FontFile {
  const char* family;
  const char* file;
};

constexpr FontFile kFontFiles[] = {
    {"Kerfline", "Kerfline.ttf"},
    {"Kerfline02", "Kerfline02.otf"},
    {"Kerfline03", "Kerfline03.otf"},
};

}  // namespace

QStringList PatternFontFamilies() {
  QStringList families;
  for (const FontFile& f : kFontFiles) families << QString::fromLatin1(f.family);
  return families;
}

QStringList PatternFontDirs() {
  QStringList dirs;
  // The executable's folder is known only once the application object exists; before that, just
  // the folders compiled in are listed.
  if (QCoreApplication::instance()) {
    const QString exe = QCoreApplication::applicationDirPath();
    dirs << QDir::cleanPath(exe + "/../share/kerfline/fonts") << exe + "/fonts";
  }
#ifdef KERFLINE_FONTS_INSTALL_DIR
  dirs << QStringLiteral(KERFLINE_FONTS_INSTALL_DIR);
#endif
#ifdef KERFLINE_FONTS_SOURCE_DIR
  dirs << QStringLiteral(KERFLINE_FONTS_SOURCE_DIR);
#endif
  // Keeps the first of equal entries, so the search order stands.
  dirs.removeDuplicates();
  return dirs;
}

QStringList RegisterPatternFonts(const QStringList& dirs) {
  QStringList registered;
  // Each file is searched for separately, so the faces may come from different folders. One found
  // nowhere is skipped without an error.
  for (const FontFile& f : kFontFiles) {
    for (const QString& dir : dirs) {
      const QString path = QDir(dir).filePath(QString::fromLatin1(f.file));
      if (!QFileInfo(path).isFile()) continue;
      const int id = QFontDatabase::addApplicationFont(path);
      if (id < 0) continue;  // unreadable: try the next folder
      // These names come from the font file itself, not from the table.
      registered << QFontDatabase::applicationFontFamilies(id);
      break;
    }
  }
  registered.removeDuplicates();
  return registered;
}
