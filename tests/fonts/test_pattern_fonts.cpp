// The shipped pattern fonts must cut as one piece: every picker name, with and without its
// wings, rendered by Qt at 600 dpi in each face at 50, 75 and 200 points, is one connected
// shape, and stays one after eroding it by half the saw's kerf (0.35 mm), so every joint is at
// least 0.7 mm wide. Nor may it hold a slit a 0.5 mm blade cannot cut: a gap narrower than the
// blade (what closing the ink by a disc of the blade's width fills) running further than twice
// the blade, the rule of the program's own cut check.
//
// Images are kept as runs of ink per row: connected pieces are counted with a union-find over
// runs, and erosion by a disc is the intersection of the neighbouring rows' runs, each shrunk by
// the disc's half-width at that row. That is the same as thresholding the Euclidean distance
// transform (a pixel survives when no background pixel lies within the radius) at a fraction of
// its cost.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NameLists.h"
#include "PatternFonts.h"

#ifndef KERFLINE_FONT_CHECK_STRIDE
#define KERFLINE_FONT_CHECK_STRIDE 1
#endif

namespace {

constexpr double kDpi = 600.0;
constexpr double kKerfHalfMm = 0.35;
constexpr double kBladeMm = 0.5;
constexpr double kPxPerMm = kDpi / 25.4;

struct InkRun {
  int x0, x1;  // half-open
};

// A binary image as runs of ink, row by row.
struct RunImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rowStart;  // height + 1 offsets into runs
  std::vector<InkRun> runs;

  const InkRun* begin(int y) const { return runs.data() + rowStart[y]; }
  const InkRun* end(int y) const { return runs.data() + rowStart[y + 1]; }
};

// Skips pixels while their ink state (high bit clear) matches `ink`, eight at a time.
int Skip(const uchar* line, int x, int width, bool ink) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const uint64_t same = ink ? 0 : kHigh;
  while (x + 8 <= width) {
    uint64_t word;
    std::memcpy(&word, line + x, 8);
    if ((word & kHigh) != same) break;
    x += 8;
  }
  while (x < width && ((line[x] & 0x80) == 0) == ink) ++x;
  return x;
}

RunImage ToRuns(const QImage& img) {
  RunImage r;
  r.width = img.width();
  r.height = img.height();
  r.rowStart.reserve(r.height + 1);
  for (int y = 0; y < r.height; ++y) {
    r.rowStart.push_back(static_cast<uint32_t>(r.runs.size()));
    const uchar* line = img.constScanLine(y);
    int x = Skip(line, 0, r.width, false);
    while (x < r.width) {
      const int start = x;
      x = Skip(line, x, r.width, true);
      r.runs.push_back({start, x});
      x = Skip(line, x, r.width, false);
    }
  }
  r.rowStart.push_back(static_cast<uint32_t>(r.runs.size()));
  return r;
}

int Find(std::vector<int>& parent, int i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// Pieces of ink, neighbours in all eight directions joined: at 600 dpi a pixel is 0.04 mm, and
// a lone diagonal step is how a sharp tip rasterises, not a loose part. Joints that the saw
// would eat are the erosion's business.
int CountPieces(const RunImage& img) {
  std::vector<int> parent(img.runs.size());
  std::iota(parent.begin(), parent.end(), 0);
  int pieces = static_cast<int>(img.runs.size());
  for (int y = 1; y < img.height; ++y) {
    const InkRun* a = img.begin(y - 1);
    const InkRun* aEnd = img.end(y - 1);
    const InkRun* b = img.begin(y);
    const InkRun* bEnd = img.end(y);
    while (a != aEnd && b != bEnd) {
      if (a->x0 <= b->x1 && b->x0 <= a->x1) {
        const int ra = Find(parent, static_cast<int>(a - img.runs.data()));
        const int rb = Find(parent, static_cast<int>(b - img.runs.data()));
        if (ra != rb) {
          parent[ra] = rb;
          --pieces;
        }
      }
      if (a->x1 < b->x1)
        ++a;
      else
        ++b;
    }
  }
  return pieces;
}

// Keeps the pixels whose every pixel within `radius` (centre to centre) is ink; outside the
// image is background.
RunImage Erode(const RunImage& img, double radius) {
  const int reach = static_cast<int>(std::floor(radius));
  std::vector<int> halfWidth(2 * reach + 1);
  for (int dy = -reach; dy <= reach; ++dy)
    halfWidth[dy + reach] = static_cast<int>(std::floor(std::sqrt(radius * radius - dy * dy)));

  RunImage out;
  out.width = img.width;
  out.height = img.height;
  out.rowStart.reserve(img.height + 1);
  std::vector<InkRun> acc, next;
  for (int y = 0; y < img.height; ++y) {
    out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
    if (y - reach < 0 || y + reach >= img.height) continue;
    acc.clear();
    for (const InkRun* r = img.begin(y); r != img.end(y); ++r) {
      const int hw = halfWidth[reach];
      if (r->x1 - r->x0 > 2 * hw) acc.push_back({r->x0 + hw, r->x1 - hw});
    }
    for (int dy = -reach; dy <= reach && !acc.empty(); ++dy) {
      if (dy == 0) continue;
      const int hw = halfWidth[dy + reach];
      next.clear();
      const InkRun* b = img.begin(y + dy);
      const InkRun* bEnd = img.end(y + dy);
      auto a = acc.begin();
      while (a != acc.end() && b != bEnd) {
        const int bx0 = b->x0 + hw;
        const int bx1 = b->x1 - hw;
        if (bx1 <= bx0) {
          ++b;
          continue;
        }
        const int lo = std::max(a->x0, bx0);
        const int hi = std::min(a->x1, bx1);
        if (lo < hi) next.push_back({lo, hi});
        if (a->x1 < bx1)
          ++a;
        else
          ++b;
      }
      acc.swap(next);
    }
    out.runs.insert(out.runs.end(), acc.begin(), acc.end());
  }
  out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
  return out;
}

// Adds the pixels within `radius` (centre to centre) of ink; the image keeps its size.
RunImage Dilate(const RunImage& img, double radius) {
  const int reach = static_cast<int>(std::floor(radius));
  RunImage out;
  out.width = img.width;
  out.height = img.height;
  out.rowStart.reserve(img.height + 1);
  std::vector<InkRun> row;
  for (int y = 0; y < img.height; ++y) {
    out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
    row.clear();
    for (int dy = -reach; dy <= reach; ++dy) {
      if (y + dy < 0 || y + dy >= img.height) continue;
      const int hw = static_cast<int>(std::floor(std::sqrt(radius * radius - dy * dy)));
      for (const InkRun* r = img.begin(y + dy); r != img.end(y + dy); ++r)
        row.push_back({std::max(0, r->x0 - hw), std::min(img.width, r->x1 + hw)});
    }
    std::sort(row.begin(), row.end(), [](const InkRun& a, const InkRun& b) { return a.x0 < b.x0; });
    for (const InkRun& r : row) {
      if (out.runs.size() > out.rowStart.back() && r.x0 <= out.runs.back().x1)
        out.runs.back().x1 = std::max(out.runs.back().x1, r.x1);
      else
        out.runs.push_back(r);
    }
  }
  out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
  return out;
}

// The pixels of `a` that are not in `b`.
RunImage Subtract(const RunImage& a, const RunImage& b) {
  RunImage out;
  out.width = a.width;
  out.height = a.height;
  out.rowStart.reserve(a.height + 1);
  for (int y = 0; y < a.height; ++y) {
    out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
    const InkRun* cut = b.begin(y);
    for (const InkRun* r = a.begin(y); r != a.end(y); ++r) {
      int x = r->x0;
      while (cut != b.end(y) && cut->x1 <= x) ++cut;
      for (const InkRun* c = cut; c != b.end(y) && c->x0 < r->x1; ++c) {
        if (c->x0 > x) out.runs.push_back({x, c->x0});
        x = std::max(x, c->x1);
      }
      if (x < r->x1) out.runs.push_back({x, r->x1});
    }
  }
  out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
  return out;
}

// The slits a blade `blade` pixels wide cannot cut: the closing by a disc of the blade's width
// fills every gap narrower than the blade; what it fills beyond a pixel and a half of the ink
// (the staircase of an aliased edge) and runs further than twice the blade (its bounds'
// diagonal; a rounded inside corner runs less) is a slit.
int CountSlits(const RunImage& img, double blade) {
  const double half = blade / 2;
  const RunImage gaps = Subtract(Erode(Dilate(img, half), half), Dilate(img, 1.5));
  std::vector<int> parent(gaps.runs.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (int y = 1; y < gaps.height; ++y) {
    const InkRun* a = gaps.begin(y - 1);
    const InkRun* b = gaps.begin(y);
    while (a != gaps.end(y - 1) && b != gaps.end(y)) {
      if (a->x0 <= b->x1 && b->x0 <= a->x1)
        parent[Find(parent, static_cast<int>(a - gaps.runs.data()))] =
            Find(parent, static_cast<int>(b - gaps.runs.data()));
      if (a->x1 < b->x1)
        ++a;
      else
        ++b;
    }
  }
  struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  };
  std::vector<Box> boxes(gaps.runs.size());
  for (int y = 0; y < gaps.height; ++y)
    for (const InkRun* r = gaps.begin(y); r != gaps.end(y); ++r) {
      Box& box = boxes[Find(parent, static_cast<int>(r - gaps.runs.data()))];
      box.x0 = std::min(box.x0, r->x0), box.x1 = std::max(box.x1, r->x1);
      box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
    }
  int slits = 0;
  for (const Box& box : boxes)
    if (box.x1 >= 0 && std::hypot(box.x1 - box.x0, box.y1 - box.y0) > 2 * blade) ++slits;
  return slits;
}

// Renders `text` in black on white with Qt's text engine, as the program prints it.
QImage Render(const QString& family, double points, const QString& text) {
  const int dpm = static_cast<int>(std::lround(kDpi / 0.0254));
  QImage probe(1, 1, QImage::Format_Grayscale8);
  probe.setDotsPerMeterX(dpm);
  probe.setDotsPerMeterY(dpm);
  QFont font(family);
  font.setPointSizeF(points);
  font.setHintingPreference(QFont::PreferNoHinting);
  const QFontMetricsF fm(font, &probe);
  const QRectF ink = fm.boundingRect(text);
  const int margin = 16;
  QImage img(static_cast<int>(std::ceil(ink.width())) + 2 * margin,
             static_cast<int>(std::ceil(ink.height())) + 2 * margin, QImage::Format_Grayscale8);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  img.fill(Qt::white);
  QPainter p(&img);
  // Aliased: a pixel is ink when its centre lies inside the outline, as on a 600 dpi laser.
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QPointF(margin - ink.left(), margin - ink.top()), text);
  p.end();
  return img;
}

struct Failure {
  QString text;
  double points;
  int pieces;
  int erodedPieces;
  int slits;
};

std::vector<std::string> PickerNames() {
  std::vector<std::string> names = MaleNames();
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  std::vector<std::string> picked;
  for (size_t i = 0; i < names.size(); i += KERFLINE_FONT_CHECK_STRIDE) picked.push_back(names[i]);
  return picked;
}

class PatternFonts : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    // Only the program's own files: a system-wide copy must not hide a missing one.
    QStringList dirs;
    dirs << QStringLiteral(KERFLINE_TEST_FONTS_DIR);
    RegisterPatternFonts(dirs);
  }
};

TEST_P(PatternFonts, LowerCaseNameResolvesToTheShippedFace) {
  const QString family = QString::fromLatin1(GetParam());
  ASSERT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
  const QFont font(family.toLower());
  EXPECT_EQ(QFontInfo(font).family(), family);
  EXPECT_TRUE(QFontInfo(font).exactMatch());
}

TEST_P(PatternFonts, EveryPickerNameCutsAsOnePiece) {
  const QString family = QString::fromLatin1(GetParam());
  ASSERT_EQ(QFontInfo(QFont(family.toLower())).family(), family) << "font not registered";
  const double radius = kKerfHalfMm * kPxPerMm;
  const auto started = std::chrono::steady_clock::now();
  std::vector<Failure> failures;
  // Failing renders are saved here for a look, when set.
  const QString dumpDir = qEnvironmentVariable("KERFLINE_FONT_CHECK_DUMP");
  int renders = 0;
  // The widest erosion each name survives at 50 pt, the smallest size: twice it is the
  // narrowest joint, in pixels.
  double narrowest = 1e9;
  std::string narrowestName;
  for (const std::string& name : PickerNames()) {
    for (bool wings : {false, true}) {
      const QString text =
          wings ? "." + QString::fromStdString(name) + "/" : QString::fromStdString(name);
      for (double points : {50.0, 75.0, 200.0}) {
        const QImage picture = Render(family.toLower(), points, text);
        const RunImage img = ToRuns(picture);
        ++renders;
        const int pieces = CountPieces(img);
        const RunImage eroded = Erode(img, radius);
        const int erodedPieces = CountPieces(eroded);
        const int slits = CountSlits(img, kBladeMm * kPxPerMm);
        if (pieces != 1 || erodedPieces != 1 || slits != 0) {
          failures.push_back({text, points, pieces, erodedPieces, slits});
          if (!dumpDir.isEmpty())
            picture.save(QString("%1/%2-%3-%4pt.png")
                             .arg(dumpDir, family, QString(text).replace('/', '_'))
                             .arg(points));
        }
        if (points == 50.0 && erodedPieces == 1) {
          double lo = radius, hi = 80.0;  // px; survives lo, assume not hi
          while (hi - lo > 0.25) {
            const double mid = (lo + hi) / 2;
            (CountPieces(Erode(img, mid)) == 1 ? lo : hi) = mid;
          }
          if (lo < narrowest) {
            narrowest = lo;
            narrowestName = text.toStdString();
          }
        }
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << family.toStdString() << ": " << renders << " renders, " << failures.size()
            << " not one piece; narrowest joint at 50 pt about " << 2 * narrowest / kPxPerMm
            << " mm (" << narrowestName << "); " << seconds << " s\n";
  RecordProperty("renders", renders);
  RecordProperty("narrowest_joint_mm_at_50pt", std::to_string(2 * narrowest / kPxPerMm));
  for (size_t i = 0; i < std::min<size_t>(failures.size(), 20); ++i) {
    const Failure& f = failures[i];
    ADD_FAILURE() << f.text.toStdString() << " at " << f.points << " pt: " << f.pieces
                  << " pieces, " << f.erodedPieces << " after eroding by " << kKerfHalfMm << " mm, "
                  << f.slits << " slits narrower than a " << kBladeMm << " mm blade";
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " renders are not one piece or hold a slit";
}

TEST_P(PatternFonts, EveryLatin1CharacterCutsAsOnePiece) {
  // Capitals, lower case, digits, punctuation and the accented letters, each on its own, so a
  // loose dot or accent cannot hide behind a neighbour.
  const QString family = QString::fromLatin1(GetParam()).toLower();
  const double radius = kKerfHalfMm * kPxPerMm;
  QStringList broken;
  for (int code = 0x21; code <= 0xFF; ++code) {
    if (code >= 0x7F && code <= 0xA0) continue;  // controls and the no-break space
    if (code == 0xAD) continue;                  // the soft hyphen shows nothing
    const QString text(QChar(static_cast<char16_t>(code)));
    for (double points : {50.0, 200.0}) {
      const RunImage img = ToRuns(Render(family, points, text));
      const int pieces = CountPieces(img);
      const int erodedPieces = CountPieces(Erode(img, radius));
      if (pieces != 1 || erodedPieces != 1)
        broken << QString("U+%1 %2 at %3 pt: %4 pieces, %5 eroded")
                      .arg(code, 4, 16, QChar('0'))
                      .arg(text)
                      .arg(points)
                      .arg(pieces)
                      .arg(erodedPieces);
    }
  }
  EXPECT_TRUE(broken.isEmpty()) << broken.join("\n").toStdString();
}

TEST(PatternFontRegistration, FolderWithoutTheFilesRegistersNothing) {
  EXPECT_TRUE(RegisterPatternFonts({QStringLiteral("/nonexistent/kerfline/fonts")}).isEmpty());
  EXPECT_EQ(RegisterPatternFonts({QStringLiteral(KERFLINE_TEST_FONTS_DIR)}), PatternFontFamilies());
}

INSTANTIATE_TEST_SUITE_P(Faces, PatternFonts,
                         ::testing::Values("Kerfline", "Kerfline02", "Kerfline03"));

// The counting and erosion themselves, on shapes whose answers are known.
QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(Qt::white);
  return img;
}

void Ink(QImage& img, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) img.scanLine(y)[x] = 0;
}

TEST(PieceCounting, CountsBarsJoinedAndApart) {
  QImage img = Canvas(200, 100);
  Ink(img, 10, 10, 60, 90);    // left block
  Ink(img, 140, 10, 190, 90);  // right block
  EXPECT_EQ(CountPieces(ToRuns(img)), 2);
  Ink(img, 60, 40, 140, 46);  // a 6 px joint
  EXPECT_EQ(CountPieces(ToRuns(img)), 1);
  Ink(img, 100, 95, 101, 96);  // a speck
  EXPECT_EQ(CountPieces(ToRuns(img)), 2);
}

TEST(PieceCounting, DiagonalNeighboursJoinAOnePixelGapDoesNot) {
  QImage img = Canvas(40, 40);
  Ink(img, 5, 5, 20, 20);
  Ink(img, 20, 20, 35, 35);
  EXPECT_EQ(CountPieces(ToRuns(img)), 1);
  img = Canvas(40, 40);
  Ink(img, 5, 5, 20, 20);
  Ink(img, 21, 20, 35, 35);
  EXPECT_EQ(CountPieces(ToRuns(img)), 2);
}

TEST(Erosion, CutsJointsNoWiderThanTwiceTheRadius) {
  struct Case {
    int joint;  // rows of ink
    double radius;
    bool survives;
  };
  for (const Case c : {Case{16, 8.27, false}, Case{17, 8.27, true}, Case{8, 4.0, false},
                       Case{9, 4.0, true}, Case{3, 1.0, true}, Case{2, 1.0, false}}) {
    QImage img = Canvas(240, 120);
    Ink(img, 10, 10, 90, 110);
    Ink(img, 150, 10, 230, 110);
    Ink(img, 90, 50, 150, 50 + c.joint);
    EXPECT_EQ(CountPieces(Erode(ToRuns(img), c.radius)), c.survives ? 1 : 2)
        << "joint " << c.joint << " px, radius " << c.radius;
  }
}

TEST(Slits, AGapNarrowerThanTheBladeIsOneWhenItRunsFurtherThanTwiceTheBlade) {
  // Two blocks side by side: the gap between them, and how far it runs, against a 12 px blade.
  struct Case {
    int gap, run;  // px
    int slits;
  };
  for (const Case c : {Case{6, 60, 1}, Case{10, 60, 1}, Case{14, 60, 0}, Case{6, 10, 0}}) {
    QImage img = Canvas(200, 120);
    Ink(img, 20, 20, 80, 100);
    Ink(img, 80 + c.gap, 100 - c.run, 180, 100);
    Ink(img, 20, 100, 180, 110);  // a rail under both
    EXPECT_EQ(CountSlits(ToRuns(img), 12), c.slits) << "gap " << c.gap << " px over " << c.run << " px";
  }
  // An acute notch is a slit, a right-angled inside corner is not.
  QImage notch = Canvas(200, 120);
  QPainter p(&notch);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygonF({QPointF(20, 100), QPointF(20, 20), QPointF(100, 95), QPointF(180, 20),
                           QPointF(180, 100)}));
  p.end();
  EXPECT_EQ(CountSlits(ToRuns(notch), 12), 0) << "a wide notch";
  QImage acute = Canvas(200, 120);
  p.begin(&acute);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygonF({QPointF(20, 100), QPointF(20, 20), QPointF(85, 20), QPointF(100, 95),
                           QPointF(105, 20), QPointF(180, 20), QPointF(180, 100)}));
  p.end();
  EXPECT_EQ(CountSlits(ToRuns(acute), 12), 1) << "an acute notch";
  QImage corner = Canvas(200, 120);
  Ink(corner, 20, 20, 60, 100);
  Ink(corner, 20, 80, 180, 100);
  EXPECT_EQ(CountSlits(ToRuns(corner), 12), 0) << "an inside corner";
}

TEST(Erosion, MatchesTheDistanceToTheNearestBackgroundPixel) {
  // A ring: brute force over every pixel against the run erosion.
  QImage img = Canvas(90, 90);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 17));
  p.drawEllipse(QPointF(45, 45), 28, 28);
  p.drawLine(10, 80, 80, 10);
  p.end();
  const double radius = 5.5;
  const RunImage eroded = Erode(ToRuns(img), radius);
  int mismatches = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      bool keep = img.constScanLine(y)[x] < 128;
      for (int dy = -6; dy <= 6 && keep; ++dy)
        for (int dx = -6; dx <= 6 && keep; ++dx) {
          if (dx * dx + dy * dy > radius * radius) continue;
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= img.width() || yy >= img.height() ||
              img.constScanLine(yy)[xx] >= 128)
            keep = false;
        }
      bool kept = false;
      for (const InkRun* r = eroded.begin(y); r != eroded.end(y); ++r)
        if (x >= r->x0 && x < r->x1) kept = true;
      if (keep != kept) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
