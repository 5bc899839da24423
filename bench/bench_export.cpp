// Exporting the picker names as SVG beside Qt's SVG generator drawing the
// same names as text, one file per name on both sides, same face and size:
//   kerfline_bench_export [--reps N] [--size PT] [--stride K] [--out DIR]
// Ours lays each name out, welds its outline (0.01 mm chords) and writes the
// paths; Qt writes each name as a text run. Medians of interleaved pairs
// (who goes first alternates), with the spread. The files go to a temporary
// folder (TMPDIR's filesystem decides what the disk costs), or to DIR and
// stay there, to compare one build's output with another's.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NameLists.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "PatternGeometry.h"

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
  Ours(names, size, dir);  // warm: fonts and glyph outlines loaded on both sides
  QtSvg(names, size, dir);
  std::vector<double> ours, qt, ratios;
  for (int r = 0; r < reps; ++r) {
    double o, q;
    if (r % 2 == 0) {
      o = Ours(names, size, dir);
      q = QtSvg(names, size, dir);
    } else {
      q = QtSvg(names, size, dir);
      o = Ours(names, size, dir);
    }
    ours.push_back(o);
    qt.push_back(q);
    ratios.push_back(o / q);
  }
  auto spread = [](const std::vector<double>& V) {
    return std::make_pair(*std::min_element(V.begin(), V.end()), *std::max_element(V.begin(), V.end()));
  };
  std::printf("SVG of %zu picker names in Kerfline at %g pt, one file each, %d interleaved pairs:\n",
              names.size(), size, reps);
  std::printf("  ours (layout, weld, paths)   median %8.1f ms  (%.1f .. %.1f)\n", Median(ours) * 1e3,
              spread(ours).first * 1e3, spread(ours).second * 1e3);
  std::printf("  Qt's QSvgGenerator (text)    median %8.1f ms  (%.1f .. %.1f)\n", Median(qt) * 1e3,
              spread(qt).first * 1e3, spread(qt).second * 1e3);
  std::printf("  median of paired ratios %.2f (%.2f .. %.2f)   (goal <= 2)\n", Median(ratios),
              spread(ratios).first, spread(ratios).second);
  return 0;
}
