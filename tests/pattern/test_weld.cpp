// Any installed face made cut-safe: sampled picker names in a sans, a serif,
// a monospace and a script face, at both ends of the slider and between, cut
// as one piece that survives the saw; letters keep their shape outside the
// rail and the bridges; the rail's height and the wings follow the face.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <string>
#include <tuple>
#include <vector>

#include "NameLists.h"
#include "PatternClipper.h"
#include "PatternGeometry.h"
#include "PatternOutline.h"
#include "PatternShapes.h"

#ifndef KERFLINE_WELD_STRIDE
#define KERFLINE_WELD_STRIDE 10
#endif

namespace {

using namespace Pattern;

// Sans, serif and monospace faces of a stock desktop, and a calligraphic script.
const char* const Faces[] = {"DejaVu Sans",     "DejaVu Serif",    "Liberation Sans",
                             "Liberation Serif", "Liberation Mono", "Z003"};

TPatternSpec CutSafe(const std::string& Text, const std::string& Face, double Size, double Rail = 0) {
  TPatternSpec spec;
  spec.Text = Text;
  spec.Face = Face;
  spec.Size = Size;
  spec.CutSafe.On = true;
  spec.CutSafe.Rail = Rail;
  return spec;
}

// The face's cap height (its H's) at Size, in hundredths of a millimetre.
double CapHeight(const std::string& Face, double Size) {
  QFont font(QString::fromStdString(Face));
  font.setPixelSize(1000);
  const QRawFont raw = QRawFont::fromFont(font);
  const double top = -raw.pathForGlyph(raw.glyphIndexesForString("H").value(0)).boundingRect().top();
  return top / 1000 * Size * 2540 / 72;
}

class WeldTable : public TPatternShapes,
                  public ::testing::WithParamInterface<std::tuple<const char*, double>> {};

TEST_P(WeldTable, EverySampledNameIsOnePieceAndStaysOneWhenTheSawTakesHalfTheBridge) {
  const auto [face, size] = GetParam();
  ASSERT_TRUE(QFontInfo(QFont(face)).family().startsWith(face)) << face << " is not installed";
  std::vector<std::string> names = MaleNames();
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  int checked = 0;
  for (size_t n = 0; n < names.size(); n += KERFLINE_WELD_STRIDE)
    for (const std::string& text : {names[n], "." + names[n] + "/"}) {
      const TPatternShape shape(CutSafe(text, face, size));
      ASSERT_EQ(BuildGeometry(shape).Pieces.size(), 1u) << text << " in " << face << " at " << size;
      const TCutCheck check =
          CheckCut(shape, BuildGeometry(shape, CheckTolerance(DefaultBridge)), DefaultBridge);
      EXPECT_TRUE(check.Ok()) << text << " in " << face << " at " << size << ": "
                              << CutMessage(check, DefaultBridge, luMillimetres);
      ++checked;
    }
  EXPECT_EQ(checked, 2 * static_cast<int>((names.size() + KERFLINE_WELD_STRIDE - 1) / KERFLINE_WELD_STRIDE));
}

INSTANTIATE_TEST_SUITE_P(FacesAndSizes, WeldTable,
                         ::testing::Combine(::testing::ValuesIn(Faces),
                                            ::testing::Values(50.0, 100.0, 200.0)),
                         [](const auto& Info) {
                           std::string name = std::get<0>(Info.param);
                           std::erase(name, ' ');
                           return name + "_" + std::to_string(static_cast<int>(std::get<1>(Info.param)));
                         });

using WeldTest = TPatternShapes;

// The shape's pattern, its letters, and its letters grown by Grow with the
// rail and bridges, as ink masks at Scale pixels to a hundredth of a mm.
struct TMasks {
  QImage Pattern, Letters, Allowed;
};

TMasks Masks(const TPatternShape& Shape, double Grow, double Scale) {
  const TPatternShape::TOutline& o = *Shape.Outline();
  const double k = Shape.Spec().Size / RefSize;
  const TExtent ink = Shape.Ink();
  const QSize size(static_cast<int>((ink.Width() + 4 * Grow) * Scale) + 8,
                   static_cast<int>((ink.Height() + 4 * Grow) * Scale) + 8);
  TMasks m{QImage(size, QImage::Format_Grayscale8), QImage(size, QImage::Format_Grayscale8),
           QImage(size, QImage::Format_Grayscale8)};
  auto paint = [&](QImage& Image, auto&& Draw) {
    Image.fill(255);
    QPainter p(&Image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(4, 4);
    p.scale(Scale, Scale);
    p.translate(-ink.Left + 2 * Grow, -ink.Top + 2 * Grow);
    p.scale(k, k);
    Draw(p);
  };
  paint(m.Pattern, [&](QPainter& P) { P.fillPath(o.Path, Qt::black); });
  paint(m.Letters, [&](QPainter& P) { P.fillPath(o.Letters, Qt::black); });
  paint(m.Allowed, [&](QPainter& P) {
    P.fillPath(o.Letters, Qt::black);
    P.strokePath(o.Letters, QPen(Qt::black, 2 * Grow / k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.fillPath(o.Supports, Qt::black);
  });
  return m;
}

// Pixels inked (darker than half) in A and not in B.
int InkNotIn(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += qGray(A.pixel(x, y)) < 64 && qGray(B.pixel(x, y)) > 192;
  return n;
}

int Ink(const QImage& A) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += qGray(A.pixel(x, y)) < 128;
  return n;
}

TEST_F(WeldTest, LettersKeepTheirShapeOutsideTheRailAndTheBridges) {
  // Each letter is all there, and the pattern adds nothing further from a
  // letter than the overlap setting except the rail and the bridges.
  for (const char* face : Faces)
    for (const char* text : {".Jiggly Quinn/", "WILLIAM", "Beatrix"}) {
      const TPatternShape shape(CutSafe(text, face, 50));
      ASSERT_FALSE(shape.Outline()->Letters.isEmpty());
      const TMasks m = Masks(shape, DefaultBridge, 0.2);  // a pixel is 0.05 mm
      const int letters = Ink(m.Letters);
      ASSERT_GT(letters, 20000) << text << " in " << face;
      EXPECT_LT(InkNotIn(m.Letters, m.Pattern), letters / 2000) << text << " in " << face << ": ink taken away";
      EXPECT_LT(InkNotIn(m.Pattern, m.Allowed), letters / 2000)
          << text << " in " << face << ": ink added beyond the overlap";
    }
}

TEST_F(WeldTest, TheRailFollowsItsSettingButNeverFallsBelowTwiceTheBridge) {
  // A name without descenders: the rail is the pattern's lowest ink, its
  // top at the same height whatever its size (inside the letters' feet).
  auto bottom = [](double Rail) {
    const TPatternShape shape(CutSafe("MONA", "DejaVu Sans", 100, Rail));
    return shape.Ink().Bottom - shape.Ascent();
  };
  const double tall = bottom(800), taller = bottom(1000);
  EXPECT_NEAR(taller - tall, 0.6 * 200, 2) << "the rail's lower 60 % is under the baseline";
  // Below twice the bridge the rail stays at twice the bridge.
  EXPECT_NEAR(bottom(50), bottom(2 * DefaultBridge), 1);
  EXPECT_GT(bottom(3 * DefaultBridge), bottom(2 * DefaultBridge) + 30);
  // By default 12 % of the cap height.
  const double cap = CapHeight("DejaVu Sans", 100);
  EXPECT_NEAR(bottom(0), bottom(0.12 * cap), 1);
}

TEST_F(WeldTest, WingsStandAsHighOverTheCapHeightInEveryFaceAsInThePatternFace) {
  // The wings rise above the cap height by the same share in each face.
  auto rise = [](const TPatternShape& Shape, const std::string& Face) {
    return (Shape.Ascent() - Shape.Ink().Top) / CapHeight(Face, Shape.Spec().Size);
  };
  const double kerfline = rise(Shape(".MONA/", 100, "Kerfline"), "Kerfline");
  for (const char* face : Faces) {
    const TPatternShape plain(CutSafe("MONA", face, 100)), winged(CutSafe(".MONA/", face, 100));
    EXPECT_NEAR(rise(winged, face), kerfline, 0.02) << face;
    EXPECT_GT(winged.Ink().Width(), plain.Ink().Width() + CapHeight(face, 100)) << face;
  }
}

TEST_F(WeldTest, LettersKeepTheFacesPlacesAndSpacesKeepTheirWidth) {
  for (const char* face : Faces) {
    TPatternSpec spec = CutSafe("LEO jill", face, 100);
    const TPatternShape welded(spec);
    spec.CutSafe.On = false;
    const TPatternShape plain(spec);
    // Each letter where the face's advances and kerning put it.
    const auto& letters = welded.Outline()->LetterInks;
    const auto& glyphs = plain.Outline()->Glyphs;
    std::vector<QRectF> laidOut;
    for (const auto& g : glyphs)
      if (!g.Own.isEmpty()) laidOut.push_back(g.Placed().boundingRect());
    ASSERT_EQ(letters.size(), laidOut.size()) << face;
    for (size_t i = 0; i < letters.size(); ++i) {
      const QRectF r = letters[i].boundingRect();
      EXPECT_NEAR(r.left(), laidOut[i].left(), 1e-6) << face << ", letter " << i;
      EXPECT_NEAR(r.right(), laidOut[i].right(), 1e-6) << face << ", letter " << i;
    }
    // The rail runs from the first letter to the last, no further.
    EXPECT_NEAR(welded.Ink().Left, plain.Ink().Left, 2) << face;
    EXPECT_NEAR(welded.Ink().Right, plain.Ink().Right, 2) << face;
    EXPECT_EQ(welded.LetterAt(welded.Ink().Right - 10), "l") << face;
  }
}

// Pieces of the pattern once its rail and bridges are taken away: each
// letter stands apart from its neighbours unless they touch in the face.
int LetterPieces(const TPatternShape& Shape) {
  const TPatternShape::TOutline& o = *Shape.Outline();
  const double scale = 0.2, k = Shape.Spec().Size / RefSize;  // a pixel is 0.05 mm
  const TExtent ink = Shape.Ink();
  QImage image(static_cast<int>(ink.Width() * scale) + 8, static_cast<int>(ink.Height() * scale) + 8,
               QImage::Format_Grayscale8);
  image.fill(255);
  {
    QPainter p(&image);
    p.translate(4, 4);
    p.scale(scale, scale);
    p.translate(-ink.Left, -ink.Top);
    p.scale(k, k);
    p.fillPath(o.Path, Qt::black);
    p.fillPath(o.Supports, Qt::white);
  }
  // Dark pixels, flooded piece by piece.
  auto at = [&](int X, int Y) -> uchar& { return image.scanLine(Y)[X]; };
  int pieces = 0;
  std::vector<QPoint> stack;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (at(x, y) >= 128) continue;
      ++pieces;
      stack.push_back({x, y});
      at(x, y) = 255;
      while (!stack.empty()) {
        const QPoint q = stack.back();
        stack.pop_back();
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint n = q + d;
          if (n.x() < 0 || n.y() < 0 || n.x() >= image.width() || n.y() >= image.height()) continue;
          if (at(n.x(), n.y()) >= 128) continue;
          at(n.x(), n.y()) = 255;
          stack.push_back(n);
        }
      }
    }
  return pieces;
}

TEST_F(WeldTest, NeighboursNeverFuseIntoOneSlab) {
  // Stems side by side ("ll", "il", "rn", "mm") once slid together read as
  // one solid block; kept apart, each letter is a piece of its own above
  // the rail (a j's tail below it is one more).
  for (const char* face : {"DejaVu Sans", "Liberation Sans", "Liberation Serif"})
    for (const char* text : {"jill", "Bill", "William", "Emma", "Arnold"}) {
      const TPatternShape shape(CutSafe(text, face, 60));
      const int letters = static_cast<int>(std::string(text).size());
      EXPECT_GE(LetterPieces(shape), letters) << text << " in " << face;
    }
}

TEST_F(WeldTest, AnOverlapWeldsOnlyWhereNeighboursMeetBriefly) {
  // Asked for an overlap, letters whose outlines meet over a short stretch
  // slide into each other; stems side by side keep the face's spacing.
  TPatternSpec spec = CutSafe("ll", "DejaVu Sans", 100);
  spec.CutSafe.Overlap = DefaultBridge;
  const TPatternShape stems(spec);
  spec.CutSafe.Overlap = 0;
  const TPatternShape kept(spec);
  EXPECT_NEAR(stems.Ink().Width(), kept.Ink().Width(), 1);
  spec.Text = "ov";
  const TPatternShape apart(spec);
  spec.CutSafe.Overlap = DefaultBridge;
  const TPatternShape welded(spec);
  EXPECT_LT(welded.Ink().Width(), apart.Ink().Width() - 50);
  const TCutCheck check = CheckCut(welded, BuildGeometry(welded, CheckTolerance(DefaultBridge)), DefaultBridge);
  EXPECT_TRUE(check.Ok()) << CutMessage(check, DefaultBridge, luMillimetres);
}

class MixedCaseTable : public TPatternShapes,
                       public ::testing::WithParamInterface<std::tuple<const char*, double>> {};

TEST_P(MixedCaseTable, NamesWithDotsAccentsDigitsAndAmpersandsPassTheirOwnCheck) {
  // Dots meeting dots, accents over narrow letters, tittles over serifs.
  const auto [face, size] = GetParam();
  for (const char* text : {"Dijkstra", "Pijl", "J\u00fcrgen", "Zo\u00eb & Chlo\u00e9", "R2D2", "O'Neil",
                           ".\u00c5got/", "S\u00f8ren", "Fran\u00e7oise", "Mil", "jill"}) {
    const TPatternShape shape(CutSafe(text, face, size));
    const TCutCheck check = CheckCut(shape, BuildGeometry(shape, CheckTolerance(DefaultBridge)), DefaultBridge);
    EXPECT_TRUE(check.Ok()) << text << " in " << face << " at " << size << ": "
                            << CutMessage(check, DefaultBridge, luMillimetres);
    const TMasks m = Masks(shape, DefaultBridge, 0.2);
    EXPECT_LT(InkNotIn(m.Letters, m.Pattern), Ink(m.Letters) / 2000)
        << text << " in " << face << " at " << size << ": ink taken away";
  }
}

INSTANTIATE_TEST_SUITE_P(FacesAndSizes, MixedCaseTable,
                         ::testing::Combine(::testing::ValuesIn(Faces), ::testing::Values(20.0, 50.0, 200.0)),
                         [](const auto& Info) {
                           std::string name = std::get<0>(Info.param);
                           std::erase(name, ' ');
                           return name + "_" + std::to_string(static_cast<int>(std::get<1>(Info.param)));
                         });

// What of A is outside B and of B outside A, in micrometres at Size: its
// area, and whether some of it is wider than Wide.
struct TMismatch {
  double Area = 0;
  bool Wider = false;
};

TMismatch Mismatch(const QPainterPath& A, const QPainterPath& B, double Size, TMicrons Wide = TMicrons(0)) {
  const TScale k = TScale::At(Size);
  const CL::Paths a = Flatten(A, k, TMicrons(1)), b = Flatten(B, k, TMicrons(1));
  TMismatch m;
  for (const CL::Paths& d : {Difference(a, b), Difference(b, a)}) {
    for (const CL::Path& p : d) m.Area += std::abs(CL::Area(p));
    m.Wider = m.Wider || !Inflate(d, -Wide / 2, TMicrons(0.1)).empty();
  }
  return m;
}

class StretchTable : public TPatternShapes,
                     public ::testing::WithParamInterface<std::tuple<const char*, double>> {};

TEST_P(StretchTable, AKeystrokeWeldsOnlyTheStretchesItChangedAndTheNameIsAsIfWeldedWhole) {
  // Each edit after the text before it, as typed: the stretches the edit
  // left alone are kept, and the pattern (its outline, its rail and
  // bridges) is the one the name welded whole has, to the micrometre.
  const auto [face, size] = GetParam();
  struct TEdit {
    const char* Before;
    const char* After;
    double Overlap = 0;
  };
  const TEdit edits[] = {
      {"Christophe", "Christopher"},       // typed at the end
      {"Christopher", "Christophe"},       // taken away at the end
      {"hristopher", "Christopher"},       // typed at the start
      {"Christopher", "hristopher"},       // taken away at the start
      {"Christopher", "Chrisxtopher"},     // typed in the middle
      {"Christopher", "Chrstopher"},       // taken away in the middle
      {"BARTHOLOMEW", "BARTHALOMEW"},      // replaced in the middle
      {".CHRISTOPHE/", ".CHRISTOPHER/"},   // before the closing wing
      {".CHRISTOPHER/", "CHRISTOPHER/"},   // the opening wing taken away
      {"Jimmie Dijkstra", "Jimmie Dijkstrai"},  // tittles bridged, a space
      {"Zo\u00eb & Chlo", "Zo\u00eb & Chlo\u00e9"},  // accents
      {"Wolfgang", "Wolfgangs", DefaultBridge},      // letters slid together
  };
  int stretched = 0, kept = 0;
  for (const TEdit& e : edits) {
    TPatternSpec before = CutSafe(e.Before, face, size), after = CutSafe(e.After, face, size);
    before.CutSafe.Overlap = after.CutSafe.Overlap = e.Overlap;
    SetWeldMode(TWeldMode::Kept);
    (void)TPatternShape(before);
    const TPatternShape typed(after);
    const TWeldCount count = LastWeldCount();
    SetWeldMode(TWeldMode::Fresh);
    const TPatternShape fresh(after);
    SetWeldMode(TWeldMode::Whole);
    const TPatternShape whole(after);
    SetWeldMode(TWeldMode::Kept);
    const std::string what = std::string(e.Before) + " to " + e.After + " in " + face + " at " + std::to_string(size);
    for (auto part : {&TPatternShape::TOutline::Path, &TPatternShape::TOutline::Supports}) {
      EXPECT_EQ(Mismatch(typed.Outline()->*part, fresh.Outline()->*part, size).Area, 0) << what;
      // Clipper rounds a crossing of two edges to the micrometre along the
      // sweep of all the edges it is given: a stretch welded alone may put
      // one a micrometre from where the whole name has it, and an offset's
      // arc from there is cut into other chords, within their tolerance
      // (the weld's chords are within three times the export's).
      const TMismatch m = Mismatch(typed.Outline()->*part, whole.Outline()->*part, size, TMicrons(2 * ChordTolerance));
      EXPECT_FALSE(m.Wider) << what << ": " << m.Area << " square micrometres";
    }
    EXPECT_EQ(BuildGeometry(typed).Pieces.size(), 1u) << what;
    if (count.Stretches > 1 && !count.Whole) {
      ++stretched;
      kept += count.Made < count.Stretches;
      // One letter typed or taken away changes the stretch it is in, and may
      // join it to a neighbour or cut it in two: never more than three.
      EXPECT_LE(count.Made, 3) << what;
    }
  }
  // Large letters stand far enough apart to be cut between; small ones
  // rarely do, and are quick to weld whole, as are a script's, which join.
  if (size >= 200 && std::string(face) != "Z003") {
    EXPECT_GE(stretched, 8) << face;
    EXPECT_GE(kept, 8) << face;
  }
}

INSTANTIATE_TEST_SUITE_P(FacesAndSizes, StretchTable,
                         ::testing::Combine(::testing::Values("DejaVu Serif", "DejaVu Sans", "Liberation Mono", "Z003"),
                                            ::testing::Values(30.0, 100.0, 200.0)),
                         [](const auto& Info) {
                           std::string name = std::get<0>(Info.param);
                           std::erase(name, ' ');
                           return name + "_" + std::to_string(static_cast<int>(std::get<1>(Info.param)));
                         });

TEST_F(WeldTest, ANameOfSpacesHasNothingToCut) {
  const TPatternShape spaces(CutSafe("   ", "DejaVu Sans", 100));
  EXPECT_FALSE(spaces.HasInk());
  EXPECT_TRUE(BuildGeometry(spaces).Empty());
}

}  // namespace
