/*
 * Keeps the table of shipped font files, registers them with Qt and turns an asked-for family or
 * style name into names and flags a pattern can use. The table alone feeds the family list, the
 * registration and the wing face. The lookups also ask Qt's font database, so they see the shipped
 * faces' styles only once RegisterPatternFonts has run. For styles, the bold and italic
 * combinations are tried in turn, and the style name Qt lands on is compared with the one wanted.
 */
#include "PatternFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct FontFile {
  const char* family;
  const char* file;
};

// The order counts: PatternFontFamilies lists the faces in it, and WingFamily takes the first
// entry.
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
  // Qt knows the executable's folder only through the application object; without one, just the
  // folders fixed at build time are listed.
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
  dirs.removeDuplicates();
  return dirs;
}

QStringList RegisterPatternFonts(const QStringList& dirs) {
  QStringList registered;
  for (const FontFile& f : kFontFiles) {
    for (const QString& dir : dirs) {
      const QString path = QDir(dir).filePath(QString::fromLatin1(f.file));
      if (!QFileInfo(path).isFile()) continue;
      const int id = QFontDatabase::addApplicationFont(path);
      if (id < 0) continue;  // unreadable: try the next folder
      // These are the names the font itself declares, which need not be spelled as in the table.
      // The break then keeps a copy in a later folder from being registered too.
      registered << QFontDatabase::applicationFontFamilies(id);
      break;
    }
  }
  registered.removeDuplicates();
  return registered;
}

QString MatchFamily(const QString& Name) {
  const QString wanted = Name.trimmed();
  if (wanted.isEmpty()) return {};
  // The table's own spelling is returned without asking the database, so a shipped name matches
  // even when its file was not registered.
  for (const QString& f : PatternFontFamilies())
    if (f.compare(wanted, Qt::CaseInsensitive) == 0) return f;
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families)
    if (f.compare(wanted, Qt::CaseInsensitive) == 0) return f;
  // A family installed from more than one foundry is listed as "Family [foundry]".
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
  for (const QString& f : families)
    if (QString(f).remove(foundry).compare(wanted, Qt::CaseInsensitive) == 0) return f;
  return {};
}

QString StyleNameOf(const QString& Family, TFontStyles Style) {
  QFont font(Family);
  font.setBold(Style & fsBold);
  font.setItalic(Style & fsItalic);
  // QFontInfo describes the font Qt actually matched, not the one requested, so the answer may be
  // a substitute's style.
  return QFontInfo(font).styleName();
}

std::vector<TFaceStyle> DrawableStyles(const QString& Family) {
  std::vector<TFaceStyle> styles;
  for (const TFontStyles s : {TFontStyles(0), fsBold, fsItalic, TFontStyles(fsBold | fsItalic)}) {
    const QString name = StyleNameOf(Family, s);
    // Where the face has no such style Qt gives the nearest it has, or slants or thickens
    // one: that is no style of the face's own.
    if (name.isEmpty() || !QFontDatabase::styles(Family).contains(name)) continue;
    // Two combinations can land on one name. The first keeps it, so if bold resolves to the
    // upright's name, only the upright entry stays.
    if (std::none_of(styles.begin(), styles.end(),
                     [&](const TFaceStyle& F) { return F.Name == name; }))
      styles.push_back({name, s});
  }
  return styles;
}

std::optional<TFontStyles> FindStyle(const QString& Family, const QString& Asked, QString* Why) {
  const QString asked = Asked.simplified();
  static const std::pair<const char*, TFontStyles> common[] = {
      {"Regular", 0}, {"Bold", fsBold}, {"Italic", fsItalic}, {"Bold Italic", fsBold | fsItalic}};
  for (const auto& [name, style] : common)
    if (asked.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return style;
  const std::vector<TFaceStyle> drawable = DrawableStyles(Family);
  for (const TFaceStyle& f : drawable)
    if (f.Name.compare(asked, Qt::CaseInsensitive) == 0) return f.Style;
  if (Why) {
    QStringList names;
    for (const TFaceStyle& f : drawable) names << f.Name;
    // Tells a style that exists but that no bold or italic combination reaches from one the family
    // lacks.
    const bool installed = QFontDatabase::styles(Family).contains(asked, Qt::CaseInsensitive);
    *Why = (installed ? QString("the style %1 of %2 is not one a pattern can be drawn in")
                      : QString("%2 has no style %1"))
               .arg(asked, Family) +
           QString("; its styles: %1 (or Bold, Italic, \"Bold Italic\")").arg(names.join(", "));
  }
  return std::nullopt;
}

QString WingFamily() {
  return QString::fromLatin1(kFontFiles[0].family);
}
