// Checks a printed pattern sheet against the pattern font and the preview:
//   sheet_check SHEET_PNG TEXT FONT_FILE POINTS [SCREEN_PNG X Y W H]
// SHEET_PNG is the printed sheet rendered at 600 dpi (a landscape Letter page,
// upright or turned on a portrait sheet). The text's ink must have the
// height the font gives it at POINTS (within 0.2 mm) and lie where the
// program lays it out: centred between 20-mm margins, its line's top one inch
// down (within 0.5 mm). What stands in the bottom margin (the scale bar and
// its label) is not the pattern. With a screenshot and the main window's geometry, the
// preview pane's paper must show ink at the same place on the page.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr double Dpi = 600;
constexpr double MmPerDot = 25.4 / Dpi;

bool Ink(QRgb C) {
  return qGray(C) < 224;
}

// The box of ink pixels; with Solid, only pixels whose eight neighbours are
// ink too, which leaves out one-pixel dotted lines.
std::optional<QRect> InkBox(const QImage& Image, const QRect& Area, bool Solid) {
  QRect box;
  for (int y = Area.top() + 1; y < Area.bottom(); ++y)
    for (int x = Area.left() + 1; x < Area.right(); ++x) {
      bool ink = Ink(Image.pixel(x, y));
      for (int dy = -1; ink && Solid && dy <= 1; ++dy)
        for (int dx = -1; ink && dx <= 1; ++dx) ink = Ink(Image.pixel(x + dx, y + dy));
      if (ink) box |= QRect(x, y, 1, 1);
    }
  if (box.isEmpty()) return std::nullopt;
  return box;
}

int failures = 0;
void Check(bool Ok, const char* What, double Got, double Want, double Tolerance) {
  std::printf("%s: %s %.2f mm, expected %.2f mm (within %.2f)\n", Ok ? "ok" : "FAIL", What, Got,
              Want, Tolerance);
  if (!Ok) ++failures;
}
void Near(const char* What, double GotMm, double WantMm, double ToleranceMm) {
  Check(std::abs(GotMm - WantMm) <= ToleranceMm, What, GotMm, WantMm, ToleranceMm);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 10) {
    std::fprintf(stderr, "usage: %s SHEET_PNG TEXT FONT_FILE POINTS [SCREEN_PNG X Y W H]\n",
                 argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  QImageReader::setAllocationLimit(512);  // a Letter sheet at 600 dpi is 135 MB in colour
  const QString text = QString::fromUtf8(argv[2]);
  const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(argv[3]));
  if (id < 0) {
    std::fprintf(stderr, "cannot load %s\n", argv[3]);
    return 2;
  }
  const double points = std::atof(argv[4]);

  // The line as the program lays it out at the printer's resolution.
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPixelSize(static_cast<int>(std::lround(points * Dpi / 72)));
  font.setHintingPreference(QFont::PreferNoHinting);
  // Page geometry in dots: landscape Letter, 20-mm side margins, one-inch top.
  const double textLeft = std::trunc(2000.0 / 2540 * Dpi), textRight = 11 * Dpi - textLeft;
  QTextLayout layout(text, font);
  layout.setTextOption(QTextOption(Qt::AlignHCenter));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(textRight - textLeft);
  layout.endLayout();
  QRectF glyphs;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    const auto indexes = run.glyphIndexes();
    const auto positions = run.positions();
    for (int i = 0; i < indexes.size(); ++i)
      glyphs |= raw.boundingRect(indexes[i]).translated(positions[i]);
  }
  // Positions are from the line's top left, centring included.
  const QRectF want = glyphs.translated(textLeft, Dpi);
  std::printf("line: natural width %.1f dots, ascent %.1f; ink %.1f..%.1f by %.1f..%.1f\n",
              line.naturalTextWidth(), line.ascent(), glyphs.left(), glyphs.right(), glyphs.top(),
              glyphs.bottom());

  QImage sheet(QString::fromUtf8(argv[1]));
  if (sheet.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  // A landscape page turned on a portrait sheet has its top at the sheet's
  // left edge: a quarter turn clockwise sets it upright.
  if (sheet.height() > sheet.width()) sheet = sheet.transformed(QTransform().rotate(90));
  sheet = sheet.convertToFormat(QImage::Format_RGB32);
  std::printf("page %d x %d dots\n", sheet.width(), sheet.height());
  if (std::abs(sheet.width() - 11 * Dpi) > 2 || std::abs(sheet.height() - 8.5 * Dpi) > 2) {
    std::printf("FAIL: the page is not landscape Letter at 600 dpi\n");
    return 1;
  }
  // The pattern's part of the page: above the one-inch bottom margin, where
  // the scale bar and its label stand.
  const auto got = InkBox(sheet, QRect(0, 0, sheet.width(), static_cast<int>(7.5 * Dpi)), false);
  if (!got) {
    std::printf("FAIL: nothing printed on the page\n");
    return 1;
  }
  Near("ink height (cap top to rail bottom)", got->height() * MmPerDot, want.height() * MmPerDot,
       0.2);
  Near("left edge of the ink", got->left() * MmPerDot, want.left() * MmPerDot, 0.5);
  Near("top edge of the ink", got->top() * MmPerDot, want.top() * MmPerDot, 0.5);
  Near("right edge of the ink", (got->right() + 1) * MmPerDot, want.right() * MmPerDot, 0.5);

  if (argc == 10) {
    // The preview pane is the window's right-most 256 pixels; its paper is
    // the white area well inside it (clear of the editor's edge, the tool
    // bar and the status strip).
    QImage screen = QImage(QString::fromUtf8(argv[5])).convertToFormat(QImage::Format_RGB32);
    const int x = std::atoi(argv[6]), y = std::atoi(argv[7]), w = std::atoi(argv[8]),
              h = std::atoi(argv[9]);
    const QRect pane(x + w - 256 + 8, y + 80, 256 - 16, h - 80 - 40);
    QRect paper;
    for (int py = pane.top(); py <= pane.bottom(); ++py)
      for (int px = pane.left(); px <= pane.right(); ++px)
        if (screen.valid(px, py) && screen.pixel(px, py) == qRgb(255, 255, 255))
          paper |= QRect(px, py, 1, 1);
    const QRect above = paper.adjusted(0, 0, 0, -static_cast<int>(paper.height() / 8.5));
    const auto shown = paper.isEmpty() ? std::nullopt : InkBox(screen, above, true);
    if (!shown) {
      std::printf("FAIL: the preview shows no paper with ink\n");
      return 1;
    }
    // Screen pixels to millimetres of paper; a pixel at 20 % is 1.32 mm, and
    // the solid-ink test trims one pixel from each side.
    const double mmPerPixel = 279.4 / paper.width();
    std::printf("preview paper %d x %d px, ink at %d,%d %d x %d\n", paper.width(), paper.height(),
                shown->left() - paper.left(), shown->top() - paper.top(), shown->width(),
                shown->height());
    const double tolerance = 2.5 * mmPerPixel;
    Near("preview: left edge of the ink", (shown->left() - paper.left()) * mmPerPixel,
         got->left() * MmPerDot, tolerance);
    Near("preview: top edge of the ink", (shown->top() - paper.top()) * mmPerPixel,
         got->top() * MmPerDot, tolerance);
    Near("preview: right edge of the ink", (shown->right() + 1 - paper.left()) * mmPerPixel,
         (got->right() + 1) * MmPerDot, tolerance);
    Near("preview: bottom edge of the ink", (shown->bottom() + 1 - paper.top()) * mmPerPixel,
         (got->bottom() + 1) * MmPerDot, tolerance);
  }
  return failures == 0 ? 0 : 1;
}
