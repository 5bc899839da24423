// Checks printed sheets of a pattern too long for one page, joined as a maker
// joins them:
//   sheets_check [--sheet WxH] TEXT FONT_FILE POINTS|-LENGTH_MM PAGE_PNG...
// Each PAGE_PNG is one printed landscape sheet rendered at 300 dpi (upright
// or turned on a portrait sheet), in order, one row: Letter, or W by H
// millimetres (landscape) with --sheet. The sheets'
// text rectangles (20-mm sides, one-inch top and bottom) are laid side by
// side overlapping by half an inch. The pattern's ink (grey; the joining
// marks are red) must be one piece on the joined sheets, as long and as tall
// as the line drawn from the font at POINTS (within 0.3 mm) or, given a
// negative number, exactly LENGTH_MM long; and the overlap strips of
// neighbouring sheets must carry the same ink.
// Then as a maker joins them: each sheet after the first cut on its dashed
// trim line and laid over the one before with its crosses on that sheet's
// crosses. Where the cut edge lies, no column of white may cross the
// letters, and the ink is one piece still. Every sheet's scale bar (red,
// under the pattern) must be 50 mm long within 0.2 mm.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// How much of a pixel the marks' red covers: 0 on white and on grey ink.
double Red(QRgb C) {
  return std::clamp((qRed(C) - std::max(qGreen(C), qBlue(C))) / 204.0, 0.0, 1.0);
}

struct TCross {
  double X = 0, Y = 0;
};

// The crosses in the band of rows Top..Bottom of a page, left to right: a
// cross's upright is a column whose red runs far down the band, its arm a
// row whose red runs far across the cross.
std::vector<TCross> Crosses(const QImage& Page, int Top, int Bottom) {
  const int arm = static_cast<int>(4 * DotsPerMm);  // most of the 6 mm
  std::vector<double> column(Page.width(), 0);
  for (int y = Top; y < Bottom; ++y)
    for (int x = 0; x < Page.width(); ++x) column[x] += Red(Page.pixel(x, y));
  std::vector<TCross> crosses;
  for (int x = 0; x < Page.width();) {
    if (column[x] < arm) {
      ++x;
      continue;
    }
    double sum = 0, weight = 0;
    for (; x < Page.width() && column[x] >= arm; ++x) sum += column[x] * x, weight += column[x];
    TCross c;
    c.X = sum / weight;
    // The arm: rows red across the cross's width, away from the upright.
    double rowSum = 0, rowWeight = 0;
    for (int y = Top; y < Bottom; ++y) {
      double red = 0;
      for (int dx = static_cast<int>(DotsPerMm); dx <= arm; ++dx) {
        const int l = static_cast<int>(c.X) - dx, r = static_cast<int>(c.X) + dx;
        if (l >= 0) red += Red(Page.pixel(l, y));
        if (r < Page.width()) red += Red(Page.pixel(r, y));
      }
      if (red >= arm) rowSum += red * y, rowWeight += red;
    }
    if (rowWeight <= 0) continue;  // an upright without an arm: the trim line
    c.Y = rowSum / rowWeight;
    crosses.push_back(c);
  }
  return crosses;
}

// The middle of the dashed trim line that runs down the text rectangle
// (rows Top..Bottom); negative when there is none.
double TrimLine(const QImage& Page, int Top, int Bottom) {
  double sum = 0, weight = 0;
  for (int x = 0; x < Page.width(); ++x) {
    double red = 0;
    for (int y = Top; y < Bottom; ++y) red += Red(Page.pixel(x, y));
    if (red >= 0.1 * (Bottom - Top)) sum += red * x, weight += red;
  }
  return weight > 0 ? sum / weight : -1;
}

// The scale bar: the longest run of red along a row below the text
// rectangle, its pixels counted by how much of them is red, in millimetres.
double ScaleBar(const QImage& Page, int From) {
  double longest = 0;
  for (int y = From; y < Page.height(); ++y) {
    double run = 0;
    for (int x = 0; x < Page.width(); ++x) {
      const double red = Red(Page.pixel(x, y));
      run = red > 0.05 ? run + red : 0;
      longest = std::max(longest, run);
    }
  }
  return longest / DotsPerMm;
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
  // The sheet, landscape, in pixels: Letter unless --sheet names another.
  double sheetW = 11 * Dpi, sheetH = 8.5 * Dpi;
  if (argc > 2 && std::string(argv[1]) == "--sheet") {
    double w = 0, h = 0;
    if (std::sscanf(argv[2], "%lfx%lf", &w, &h) != 2 || w <= h || h <= 0) {
      std::fprintf(stderr, "--sheet takes a landscape WxH in millimetres\n");
      return 2;
    }
    sheetW = w * DotsPerMm, sheetH = h * DotsPerMm;
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s [--sheet WxH] TEXT FONT_FILE POINTS|-LENGTH_MM PAGE_PNG...\n", argv[0]);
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
  const int textW = static_cast<int>(std::lround(sheetW)) - 2 * left;
  const int textH = static_cast<int>(std::lround(sheetH)) - 2 * top;
  const int overlap = static_cast<int>(std::lround(12.7 * DotsPerMm));
  const int step = textW - overlap;
  std::vector<QImage> pages, whole;
  for (int i = 4; i < argc; ++i) {
    QImage page(QString::fromUtf8(argv[i]));
    if (page.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    if (page.height() > page.width()) page = page.transformed(QTransform().rotate(90));
    if (std::abs(page.width() - sheetW) > 2 || std::abs(page.height() - sheetH) > 2) {
      std::printf("FAIL: sheet %d is not the landscape sheet at 300 dpi (%d x %d px)\n", i - 3,
                  page.width(), page.height());
      return 1;
    }
    whole.push_back(page.convertToFormat(QImage::Format_RGB32));
    pages.push_back(whole.back().copy(left, top, textW, textH));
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

  // Every sheet's scale bar.
  for (int s = 0; s < n; ++s) {
    const std::string what = "sheet " + std::to_string(s + 1) + "'s scale bar";
    Near(what.c_str(), ScaleBar(whole[s], top + textH), 50, 0.2);
  }

  // Joined as a maker joins them. A sheet's place on the joined paper, from
  // the first sheet's: its crosses over the crosses of the sheet before.
  std::vector<QPointF> at(n);
  std::vector<double> trim(n, 0);
  for (int s = 1; s < n; ++s) {
    const std::vector<TCross> before = Crosses(whole[s - 1], 0, top);
    const std::vector<TCross> here = Crosses(whole[s], 0, top);
    trim[s] = TrimLine(whole[s], top, top + textH);
    if (before.size() < 2 || here.size() < 2 || trim[s] < 0) {
      std::printf("FAIL: sheet %d: %zu crosses above it, sheet %d: %zu crosses and %s trim line\n", s,
                  before.size(), s + 1, here.size(), trim[s] < 0 ? "no" : "a");
      return 1;
    }
    // The last two of the sheet before, the first two of this one.
    const TCross& a0 = before[before.size() - 2];
    const TCross& a1 = before.back();
    const double dx = (a0.X + a1.X - here[0].X - here[1].X) / 2;
    const double dy = (a0.Y + a1.Y - here[0].Y - here[1].Y) / 2;
    at[s] = at[s - 1] + QPointF(dx, dy);
    // The cut edge lies where this sheet's ink begins, on the text rectangle's edge.
    Near("trim line from the text rectangle", (trim[s] - left) / DotsPerMm, 0, 0.1);
  }
  const int pageW = whole[0].width(), pageH = whole[0].height();
  const int joinedW = static_cast<int>(std::ceil(at[n - 1].x())) + pageW + 8;
  const int shiftY = 8;
  QImage joined(joinedW, pageH + 2 * shiftY, QImage::Format_RGB32);
  joined.fill(Qt::white);
  for (int s = 0; s < n; ++s) {
    const int ox = static_cast<int>(std::lround(at[s].x())), oy = static_cast<int>(std::lround(at[s].y())) + shiftY;
    const int from = s == 0 ? 0 : static_cast<int>(std::lround(trim[s]));  // cut on the line's middle
    for (int y = 0; y < pageH; ++y)
      for (int x = from; x < pageW; ++x)
        if (y + oy >= 0 && y + oy < joined.height() && x + ox >= 0 && x + ox < joinedW)
          joined.setPixel(x + ox, y + oy, whole[s].pixel(x, y));
  }
  // At each cut edge the ink runs on: every column near it holds nearly as
  // much ink as the sheet underneath has there.
  for (int s = 1; s < n; ++s) {
    const int ox = static_cast<int>(std::lround(at[s].x())), edge = ox + static_cast<int>(std::lround(trim[s]));
    const int ux = static_cast<int>(std::lround(at[s - 1].x())), uy = static_cast<int>(std::lround(at[s - 1].y())) + shiftY;
    int white = 0, columns = 0;
    for (int x = edge - 6; x <= edge + 6; ++x) {
      int under = 0, seen = 0;
      for (int y = top; y < top + textH; ++y) {
        if (x - ux >= 0 && x - ux < pageW) under += Ink(whole[s - 1].pixel(x - ux, y));
        seen += Ink(joined.pixel(x, y + uy));
      }
      if (under < 20) continue;
      ++columns;
      white += seen < under * 0.9;
    }
    const bool ok = columns > 0 && white == 0;
    std::printf("%s: cut edge of sheet %d over sheet %d: %d of %d columns near it lose ink\n",
                ok ? "ok" : "FAIL", s + 1, s, white, columns);
    if (!ok) ++failures;
  }
  {
    std::vector<uint8_t> stitched(static_cast<size_t>(joinedW) * joined.height(), 0);
    for (int y = 0; y < joined.height(); ++y)
      for (int x = 0; x < joinedW; ++x) {
        // The pattern's part of the paper only: the labels stand below it.
        if (y < top + shiftY - 8 || y > top + textH + shiftY + 8) continue;
        stitched[static_cast<size_t>(y) * joinedW + x] = Ink(joined.pixel(x, y));
      }
    const int stitchedPieces = CountPieces(stitched, joinedW, joined.height());
    std::printf("%s: %d piece(s) of ink on the stitched sheets\n", stitchedPieces == 1 ? "ok" : "FAIL",
                stitchedPieces);
    if (stitchedPieces != 1) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
