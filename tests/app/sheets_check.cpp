// Checks printed sheets of a pattern too long for one page, joined as a maker
// joins them:
//   sheets_check TEXT FONT_FILE POINTS|-LENGTH_MM PAGE_PNG...
// Each PAGE_PNG is one printed landscape Letter sheet rendered at 300 dpi
// (upright or turned on a portrait sheet), in order, one row. The sheets'
// text rectangles (20-mm sides, one-inch top and bottom) are laid side by
// side overlapping by half an inch. The pattern's ink (grey; the joining
// marks are red) must be one piece on the joined sheets, as long and as tall
// as the line drawn from the font at POINTS (within 0.3 mm) or, given a
// negative number, exactly LENGTH_MM long; and the overlap strips of
// neighbouring sheets must carry the same ink.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double Dpi = 300;
constexpr double DotsPerMm = Dpi / 25.4;

int failures = 0;
void Near(const char* What, double Got, double Want, double Tolerance) {
  const bool ok = std::abs(Got - Want) <= Tolerance;
  std::printf("%s: %s %.2f mm, expected %.2f mm (within %.2f)\n", ok ? "ok" : "FAIL", What, Got,
              Want, Tolerance);
  if (!ok) ++failures;
}

// Pattern ink: darker than paper and grey, not the red of the marks.
bool Ink(QRgb C) {
  return qGray(C) < 224 && std::abs(qRed(C) - qGreen(C)) < 40 && std::abs(qGreen(C) - qBlue(C)) < 40;
}

int CountPieces(const std::vector<uint8_t>& Mask, int W, int H) {
  std::vector<uint8_t> seen(Mask.size(), 0);
  std::vector<int> stack;
  int pieces = 0;
  for (int i = 0; i < W * H; ++i) {
    if (!Mask[i] || seen[i]) continue;
    ++pieces;
    seen[i] = 1;
    stack.push_back(i);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % W, y = at / W;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
          const int n = ny * W + nx;
          if (Mask[n] && !seen[n]) {
            seen[n] = 1;
            stack.push_back(n);
          }
        }
    }
  }
  return pieces;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s TEXT FONT_FILE POINTS|-LENGTH_MM PAGE_PNG...\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  QImageReader::setAllocationLimit(512);
  const QString text = QString::fromUtf8(argv[1]);
  const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(argv[2]));
  if (id < 0) {
    std::fprintf(stderr, "cannot load %s\n", argv[2]);
    return 2;
  }
  const double sizeArg = std::atof(argv[3]);

  // The line's outline from the font at 100 points, in millimetres, scaled.
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPixelSize(1000);
  font.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine().setLineWidth(1e7);
  layout.endLayout();
  QPainterPath path;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (int i = 0; i < run.glyphIndexes().size(); ++i)
      path.addPath(run.rawFont().pathForGlyph(run.glyphIndexes()[i]).translated(run.positions()[i]));
  const QRectF ink1000 = path.boundingRect();  // at 1000 px to the em
  double wantW = 0, wantH = 0;
  if (sizeArg > 0) {
    const double mmPerUnit = sizeArg / 72 * 25.4 / 1000;
    wantW = ink1000.width() * mmPerUnit;
    wantH = ink1000.height() * mmPerUnit;
  } else {
    wantW = -sizeArg;
    wantH = ink1000.height() * wantW / ink1000.width();
  }

  // The text rectangles, side by side at their overlap.
  const int left = static_cast<int>(std::lround(20 * DotsPerMm));
  const int top = static_cast<int>(Dpi);
  const int textW = static_cast<int>(std::lround(11 * Dpi)) - 2 * left;
  const int textH = static_cast<int>(std::lround(8.5 * Dpi)) - 2 * top;
  const int overlap = static_cast<int>(std::lround(12.7 * DotsPerMm));
  const int step = textW - overlap;
  std::vector<QImage> pages;
  for (int i = 4; i < argc; ++i) {
    QImage page(QString::fromUtf8(argv[i]));
    if (page.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    if (page.height() > page.width()) page = page.transformed(QTransform().rotate(90));
    if (std::abs(page.width() - 11 * Dpi) > 2 || std::abs(page.height() - 8.5 * Dpi) > 2) {
      std::printf("FAIL: sheet %d is not landscape Letter at 300 dpi\n", i - 3);
      return 1;
    }
    pages.push_back(page.convertToFormat(QImage::Format_RGB32).copy(left, top, textW, textH));
  }
  const int n = static_cast<int>(pages.size());
  const int w = step * (n - 1) + textW;
  std::vector<uint8_t> mask(static_cast<size_t>(w) * textH, 0);
  for (int s = 0; s < n; ++s)
    for (int y = 0; y < textH; ++y)
      for (int x = 0; x < textW; ++x)
        if (Ink(pages[s].pixel(x, y))) mask[static_cast<size_t>(y) * w + s * step + x] = 1;
  int minX = w, maxX = -1, minY = textH, maxY = -1;
  for (int y = 0; y < textH; ++y)
    for (int x = 0; x < w; ++x)
      if (mask[static_cast<size_t>(y) * w + x]) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  if (maxX < 0) {
    std::printf("FAIL: no pattern ink on the sheets\n");
    return 1;
  }
  const int pieces = CountPieces(mask, w, textH);
  std::printf("%s: %d piece(s) of ink on %d joined sheets\n", pieces == 1 ? "ok" : "FAIL", pieces, n);
  if (pieces != 1) ++failures;
  Near("joined ink length", (maxX - minX + 1) / DotsPerMm, wantW, 0.3);
  Near("joined ink height", (maxY - minY + 1) / DotsPerMm, wantH, 0.3);

  // The strip at the right of one sheet is the strip at the left of the next.
  for (int s = 0; s + 1 < n; ++s) {
    int inkA = 0, differ = 0;
    for (int y = 0; y < textH; ++y)
      for (int x = 0; x < overlap; ++x) {
        const bool a = Ink(pages[s].pixel(step + x, y)), b = Ink(pages[s + 1].pixel(x, y));
        inkA += a;
        // A pixel may round either way on each sheet.
        if (a != b) {
          bool near = false;
          for (int d = -1; d <= 1 && !near; ++d)
            if (x + d >= 0 && x + d < overlap) near = Ink(pages[s + 1].pixel(x + d, y)) == a;
          differ += !near;
        }
      }
    const bool ok = inkA > 0 && differ <= inkA / 200;
    std::printf("%s: overlap %d/%d carries the same ink (%d ink px, %d differ)\n", ok ? "ok" : "FAIL",
                s + 1, s + 2, inkA, differ);
    if (!ok) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
