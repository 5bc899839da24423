// Exporting the picker names as SVG, one file per name, beside two others
// doing the same names in the same face and size:
//   kerfline_bench_export [--reps N] [--size PT] [--stride K] [--out DIR]
// Ours lays each name out, welds its outline (0.01 mm chords) and writes the
// paths. Clipper's union alone takes the same glyph outlines of the same
// names (laid out before the clock starts), flattens them with the same
// chords and unites them, and writes nothing: the least a welded outline
// costs. Qt writes each name as a text run (no cut path). Medians of
// interleaved runs (who goes first turns round), with the spread. The files
// go to a temporary folder (TMPDIR's filesystem decides what the disk
// costs: each file is flushed to it), or to DIR and stay there, to compare
// one build's output with another's.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "NameLists.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "PatternClipper.h"
#include "PatternGeometry.h"
#include "PatternOutline.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

double Ours(const std::vector<std::string>& Names, double Size, const QString& Dir) {
  const auto t = Clock::now();
  for (size_t i = 0; i < Names.size(); ++i) {
    Pattern::TPatternSpec spec;
    spec.Text = Names[i];
    spec.Face = "Kerfline";
    spec.Size = Size;
    const Pattern::TPatternShape shape(spec);
    Pattern::TExportOptions options;
    options.Title = Names[i];
    Pattern::ExportGeometry(Pattern::BuildGeometry(shape), QDir(Dir).filePath(QString("o%1.svg").arg(i)).toStdString(),
                            Pattern::ekSvg, options);
  }
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The names' outlines as the pattern has them, before any clock runs.
std::vector<QPainterPath> Outlines(const std::vector<std::string>& Names, double Size) {
  std::vector<QPainterPath> paths;
  for (const std::string& name : Names) {
    Pattern::TPatternSpec spec;
    spec.Text = name;
    spec.Face = "Kerfline";
    spec.Size = Size;
    const Pattern::TPatternShape shape(spec);
    paths.push_back(shape.Outline() ? shape.Outline()->Path : QPainterPath());
  }
  return paths;
}

// What a welded outline cannot do without: flattening and Clipper's union.
double UnionAlone(const std::vector<QPainterPath>& Paths, double Size, size_t& Points) {
  const auto t = Clock::now();
  Points = 0;
  const Pattern::TScale k = Pattern::TScale::At(Size);
  for (const QPainterPath& path : Paths) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(Pattern::Flatten(path, k, Pattern::TMicrons(Pattern::ChordTolerance)),
                     ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    for (const ClipperLib::Path& p : united) Points += p.size();
  }
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double QtSvg(const std::vector<std::string>& Names, double Size, const QString& Dir) {
  const auto t = Clock::now();
  QFont font("Kerfline");
  font.setPointSizeF(Size);
  for (size_t i = 0; i < Names.size(); ++i) {
    const QString text = QString::fromStdString(Names[i]);
    QSvgGenerator svg;
    svg.setFileName(QDir(Dir).filePath(QString("q%1.svg").arg(i)));
    svg.setResolution(96);
    svg.setTitle(text);
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(text);
    svg.setSize(box.size().toSize() + QSize(2, 2));
    svg.setViewBox(QRectF(QPointF(0, 0), box.size()));
    QPainter p(&svg);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(-box.left(), -box.top()), text);
  }
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int reps = 7, stride = 1;
  double size = 100;
  QString out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
    else if (a == "--size" && i + 1 < argc) size = std::atof(argv[++i]);
    else if (a == "--stride" && i + 1 < argc) stride = std::max(1, std::atoi(argv[++i]));
    else if (a == "--out" && i + 1 < argc) out = QString::fromLocal8Bit(argv[++i]);
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 1;
    }
  }
  QGuiApplication app(argc, argv);
  RegisterPatternFonts({QStringLiteral(KERFLINE_FONTS_DIR)});
  std::vector<std::string> all = MaleNames();
  all.insert(all.end(), FemaleNames().begin(), FemaleNames().end());
  std::vector<std::string> names;
  for (size_t i = 0; i < all.size(); i += stride) names.push_back(all[i]);
  QTemporaryDir temporary;
  const QString dir = out.isEmpty() ? temporary.path() : out;
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
    return 1;
  }
  const std::vector<QPainterPath> outlines = Outlines(names, size);
  size_t points = 0;
  Ours(names, size, dir);  // warm: fonts and glyph outlines loaded on every side
  UnionAlone(outlines, size, points);
  QtSvg(names, size, dir);
  std::vector<double> ours, united, qt, toUnion, toQt;
  for (int r = 0; r < reps; ++r) {
    // Each side first, second and last in turn.
    double o = 0, u = 0, q = 0;
    for (int i = 0; i < 3; ++i) {
      switch ((r + i) % 3) {
        case 0: o = Ours(names, size, dir); break;
        case 1: u = UnionAlone(outlines, size, points); break;
        default: q = QtSvg(names, size, dir); break;
      }
    }
    ours.push_back(o);
    united.push_back(u);
    qt.push_back(q);
    toUnion.push_back(o / u);
    toQt.push_back(o / q);
  }
  auto spread = [](const std::vector<double>& V) {
    return std::make_pair(*std::min_element(V.begin(), V.end()), *std::max_element(V.begin(), V.end()));
  };
  auto row = [&](const char* What, const std::vector<double>& V) {
    std::printf("  %-34s median %8.1f ms  (%.1f .. %.1f)\n", What, Median(V) * 1e3,
                spread(V).first * 1e3, spread(V).second * 1e3);
  };
  std::printf("SVG of %zu picker names in Kerfline at %g pt, one file each, %d interleaved runs:\n",
              names.size(), size, reps);
  row("ours (layout, weld, paths, files)", ours);
  row("Clipper's union alone (no file)", united);
  row("Qt's QSvgGenerator (text)", qt);
  std::printf("  (the union keeps %zu points of outline)\n", points);
  std::printf("  ours / the union alone: median of paired ratios %.2f (%.2f .. %.2f)   (goal <= 1.5)\n",
              Median(toUnion), spread(toUnion).first, spread(toUnion).second);
  std::printf("  ours / QSvgGenerator:   median of paired ratios %.2f (%.2f .. %.2f)\n", Median(toQt),
              spread(toQt).first, spread(toQt).second);
  TableRow("SVG export, 600 names, beside Clipper's union alone", Median(toUnion), spread(toUnion).first,
           spread(toUnion).second, 1.5);
  return 0;
}
