// A names list written as drawings: one SVG or DXF per name, or all names in
// rows in one file. Each name's file is its own: a name met again, or two
// names that make the same file name, get numbered files that take no other
// name's file and no file already there.
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "PatternFiles.h"
#include "PatternGeometry.h"
#include "PatternNames.h"
#include "SysBase.h"

namespace Pattern {

namespace {

// Longer than this (bytes) a name is cut short in its file's name, so a long
// name in a wide script still makes a name the system takes (255 bytes).
constexpr size_t MostNameBytes = 150;

// The name as a file name takes it, cut at a whole character; empty when it
// makes no file name of its own (only wings, dots or slashes).
std::string NameForm(const std::string& Name) {
  std::string form = FileNamePart(Name);
  if (form.size() > MostNameBytes) {
    size_t end = MostNameBytes;
    while (end > 0 && (static_cast<unsigned char>(form[end]) & 0xC0) == 0x80) --end;
    form.resize(end);
  }
  return form;
}

// File with each "{name}" standing for Form, in one pass: what Form holds is
// never read again, so a name such as "{name}" cannot make it loop.
std::string Expand(const std::string& File, const std::string& Form) {
  static const std::string key = "{name}";
  std::string out;
  size_t from = 0;
  for (size_t at; (at = File.find(key, from)) != std::string::npos; from = at + key.size()) {
    out.append(File, from, at - from);
    out += Form;
  }
  out.append(File, from);
  return out;
}

// Files compared as a case-insensitive disk (or a user reading the list)
// compares them.
QString Key(const std::string& File) {
  return QDir::cleanPath(QString::fromStdString(File)).toCaseFolded();
}

}  // namespace

std::string NameFile(const std::string& File, const std::string& Name) {
  const std::string form = NameForm(Name);
  return form.empty() ? std::string() : Expand(File, form);
}

std::vector<std::string> NameFiles(const TNamesLayout& Layout, const std::string& File) {
  const size_t count = Layout.Shapes.size();
  std::vector<std::string> files(count), forms(count);
  std::set<QString> taken;
  // Each name's own file first, the first name to make it keeping it: a
  // number given later cannot take the file of a name further down the list.
  for (size_t s = 0; s < count; ++s) {
    forms[s] = NameForm(Layout.Shapes[s].Spec().Text);
    if (forms[s].empty()) continue;
    const std::string own = Expand(File, forms[s]);
    if (taken.insert(Key(own)).second) files[s] = own;
  }
  // What each folder holds already (any case): a numbered file never
  // replaces a file that is not this run's.
  std::map<QString, std::set<QString>> folders;
  auto there = [&](const std::string& F) {
    const QFileInfo info(QString::fromStdString(F));
    auto [it, fresh] = folders.try_emplace(info.absolutePath());
    if (fresh)
      for (const QString& name :
           QDir(info.absolutePath())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        it->second.insert(name.toCaseFolded());
    return it->second.count(info.fileName().toCaseFolded()) > 0;
  };
  for (size_t s = 0; s < count; ++s) {
    if (!files[s].empty()) continue;
    const bool own = !forms[s].empty();
    const std::string base = own ? forms[s] : std::string("name");
    for (int n = own ? 2 : 1;; ++n) {
      const std::string f = Expand(File, base + "-" + std::to_string(n));
      if (taken.count(Key(f)) || there(f)) continue;
      taken.insert(Key(f));
      files[s] = f;
      break;
    }
  }
  return files;
}

std::vector<std::string> ExportNames(const TNamesLayout& Layout, const std::string& File,
                                     TExportKind Kind, const TExportOptions& Options,
                                     const TNamesProgress& Progress) {
  if (Layout.Shapes.empty()) throw Exception("There is no name to export.");
  // Each file is written beside its place as it is made; all are renamed
  // into place at the end, and none when the work fails or is stopped.
  TWholeFiles files;
  const int total = static_cast<int>(Layout.Shapes.size());
  if (File.find("{name}") != std::string::npos) {
    const std::vector<std::string> targets = NameFiles(Layout, File);
    for (int s = 0; s < total; ++s) {
      if (Progress && !Progress(s, total)) return {};
      const TPatternShape& shape = Layout.Shapes[s];
      TExportOptions options = Options;
      options.Title = shape.Spec().Text;
      files.Add(targets[s], ExportDocument(BuildGeometry(shape), Kind, options));
    }
  } else {
    // The names in rows as wide as a sheet's text rectangle, NameGap apart.
    TPatternGeometry all;
    const double width = Layout.Frame.TextWidth() * GeoPerUnit, gap = NameGap * GeoPerUnit;
    double x = 0, y = 0, rowHeight = 0;
    bool any = false;
    for (int s = 0; s < total; ++s) {
      if (Progress && !Progress(s, total)) return {};
      const TPatternGeometry g = BuildGeometry(Layout.Shapes[s]);
      if (g.Empty()) continue;
      if (x > 0 && x + g.Width() > width) {
        x = 0;
        y += rowHeight + gap;
        rowHeight = 0;
      }
      const auto dx = static_cast<int64_t>(std::llround(x)) - g.Left;
      const auto dy = static_cast<int64_t>(std::llround(y)) - g.Top;
      auto move = [&](TContour& C) {
        for (TGeoPoint& p : C) p.X += dx, p.Y += dy;
      };
      for (TPiece piece : g.Pieces) {
        move(piece.Outer);
        for (TContour& h : piece.Holes) move(h);
        all.Pieces.push_back(std::move(piece));
      }
      const int64_t l = g.Left + dx, t = g.Top + dy, r = g.Right + dx, b = g.Bottom + dy;
      all.Left = any ? std::min(all.Left, l) : l;
      all.Top = any ? std::min(all.Top, t) : t;
      all.Right = any ? std::max(all.Right, r) : r;
      all.Bottom = any ? std::max(all.Bottom, b) : b;
      any = true;
      x += g.Width() + gap;
      rowHeight = std::max(rowHeight, g.Height());
    }
    files.Add(File, ExportDocument(all, Kind, Options));
  }
  if (Progress && !Progress(total, total)) return {};
  return files.Commit();
}

}  // namespace Pattern
