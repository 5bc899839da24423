// The pattern as geometry: outlines welded into pieces with their holes, at
// the ink's size, and the cut check that finds loose letters and joints the
// saw would break.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "NameLists.h"
#include "PatternFonts.h"
#include "PatternShapes.h"
#include "PatternGeometry.h"
#include "PatternLayout.h"
#include "PatternUnits.h"

namespace {

using namespace Pattern;

using GeometryTest = TPatternShapes;

// Micrometres and hundredths of a millimetre never pass for each other or
// for a bare number; a conversion is asked for by name.
static_assert(!std::is_convertible_v<TMicrons, THundredths> && !std::is_convertible_v<THundredths, TMicrons>);
static_assert(!std::is_convertible_v<double, TMicrons> && !std::is_convertible_v<TMicrons, double>);

TEST(Units, LengthsTurnIntoEachOtherOnlyByTheirOwnFactors) {
  // {millimetres, hundredths, micrometres}
  const double cases[][3] = {{1, 100, 1000}, {0.35, 35, 350}, {254, 25400, 254000}, {-0.01, -1, -10}};
  for (const auto& [mm, hundredths, microns] : cases) {
    EXPECT_DOUBLE_EQ(FromMillimetres(mm), hundredths) << mm;
    EXPECT_DOUBLE_EQ(ToMillimetres(hundredths), mm) << mm;
    EXPECT_DOUBLE_EQ(ToMicrons(THundredths(hundredths)).Value, microns) << mm;
    EXPECT_DOUBLE_EQ(ToHundredths(TMicrons(microns)).Value, hundredths) << mm;
  }
  // At the reference size a reference unit is a hundredth of a millimetre;
  // at twice it, two; and back again.
  EXPECT_DOUBLE_EQ(TScale::At(RefSize)(1).Value, ToMicrons(THundredths(1)).Value);
  const TScale twice = TScale::At(2 * RefSize);
  EXPECT_DOUBLE_EQ(twice(50).Value, ToMicrons(THundredths(100)).Value);
  EXPECT_DOUBLE_EQ(twice.ToRef(twice(37.5)), 37.5);
}

double ContourArea(const TContour& C) {
  double a = 0;
  for (size_t i = 0, j = C.size() - 1; i < C.size(); j = i++)
    a += static_cast<double>(C[j].X) * C[i].Y - static_cast<double>(C[i].X) * C[j].Y;
  return a / 2;
}

TEST_F(GeometryTest, EverySampledPickerNameIsOnePieceInEachFaceAtBothEndsOfTheSlider) {
  std::vector<std::string> names = MaleNames();
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  int checked = 0;
  for (const std::string face : {"Kerfline", "Kerfline02", "Kerfline03"})
    for (const double size : {50.0, 200.0})
      for (size_t n = 0; n < names.size(); n += 10)
        for (const std::string& text : {names[n], "." + names[n] + "/"}) {
          const TPatternShape shape = Shape(text, size, face);
          const TPatternGeometry g = BuildGeometry(shape);
          ASSERT_EQ(g.Pieces.size(), 1u) << text << " in " << face << " at " << size;
          ++checked;
        }
  EXPECT_EQ(checked, 3 * 2 * 120);
}

TEST_F(GeometryTest, GeometryHasTheInksSizeAndHolesWindTheOtherWay) {
  const TPatternShape shape = Shape(".LEO/", 200);
  const TPatternGeometry g = BuildGeometry(shape);
  ASSERT_EQ(g.Pieces.size(), 1u);
  // Chords never leave the curve by more than the tolerance: the bounds are
  // the outline's to a hundredth of a millimetre.
  EXPECT_NEAR(g.Left / GeoPerUnit, shape.Ink().Left, 1.5);
  EXPECT_NEAR(g.Right / GeoPerUnit, shape.Ink().Right, 1.5);
  EXPECT_NEAR(g.Top / GeoPerUnit, shape.Ink().Top, 1.5);
  EXPECT_NEAR(g.Bottom / GeoPerUnit, shape.Ink().Bottom, 1.5);
  const TPiece& piece = g.Pieces.front();
  ASSERT_FALSE(piece.Holes.empty());  // the O's inside at least
  const double outer = ContourArea(piece.Outer);
  for (const TContour& hole : piece.Holes) {
    EXPECT_LT(ContourArea(hole) * outer, 0) << "a hole winds as its piece does";
    EXPECT_LT(std::abs(ContourArea(hole)), std::abs(outer));
  }
}

TEST_F(GeometryTest, GeometryCoversWhatTheFacesOutlineFills) {
  // Rasterise the welded pieces (even-odd) and the shape's own fill at the
  // same scale: they differ only along the edges.
  const TPatternShape shape = Shape(".BARTHOLOMEW/", 100, "Kerfline02");
  const TPatternGeometry g = BuildGeometry(shape);
  const double k = 0.1;  // pixels to a hundredth of a millimetre: a pixel is 0.1 mm
  const QRectF ink(shape.Ink().Left, shape.Ink().Top, shape.Ink().Width(), shape.Ink().Height());
  const QSize size(static_cast<int>(ink.width() * k) + 4, static_cast<int>(ink.height() * k) + 4);
  QImage a(size, QImage::Format_Grayscale8), b(size, QImage::Format_Grayscale8);
  a.fill(255);
  b.fill(255);
  {
    QPainter p(&a);
    p.translate(2, 2);
    p.scale(k, k);
    p.translate(-ink.left(), -ink.top());
    shape.Paint(p, 0, 0);
  }
  {
    QPainter p(&b);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(2, 2);
    p.scale(k / GeoPerUnit, k / GeoPerUnit);
    p.translate(-ink.left() * GeoPerUnit, -ink.top() * GeoPerUnit);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const TPiece& piece : g.Pieces)
      for (const TContour* c : [&] {
             std::vector<const TContour*> all{&piece.Outer};
             for (const TContour& h : piece.Holes) all.push_back(&h);
             return all;
           }()) {
        QPolygonF poly;
        for (const TGeoPoint& q : *c) poly << QPointF(q.X, q.Y);
        path.addPolygon(poly);
        path.closeSubpath();
      }
    p.fillPath(path, Qt::black);
  }
  int inkPixels = 0, differ = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const int va = qGray(a.pixel(x, y)), vb = qGray(b.pixel(x, y));
      inkPixels += va < 128;
      differ += std::abs(va - vb) > 128;
    }
  ASSERT_GT(inkPixels, 50000);
  EXPECT_LT(differ, inkPixels / 500) << "pixels on one side of 50 % and not the other";
}

TEST_F(GeometryTest, PlainFaceFallsIntoItsLettersAndTheCheckMarksTheLooseOnes) {
  const TPatternShape shape = Shape("LEO", 100, "DejaVu Sans");
  const TPatternGeometry g = BuildGeometry(shape);
  ASSERT_EQ(g.Pieces.size(), 3u);
  // Left to right, the O with its hole.
  EXPECT_TRUE(g.Pieces[0].Holes.empty());
  EXPECT_EQ(g.Pieces[2].Holes.size(), 1u);
  const TCutCheck check = CheckCut(shape, g, DefaultBridge);
  EXPECT_EQ(check.Fault, cfLoosePieces);
  EXPECT_EQ(check.Pieces, 3);
  ASSERT_EQ(check.Marks.size(), 2u);  // all but the largest
  std::vector<std::string> letters;
  for (const TCutMark& m : check.Marks) letters.push_back(m.Letter);
  EXPECT_NE(letters[0], letters[1]);
  for (const std::string& l : letters) EXPECT_TRUE(l == "L" || l == "E" || l == "O") << l;
  const std::string message = CutMessage(check, DefaultBridge, luMillimetres);
  EXPECT_NE(message.find("3 pieces"), std::string::npos) << message;
  // An i's dot is loose too.
  const TCutCheck dot = CheckCut(Shape("i", 100, "DejaVu Sans"),
                                 BuildGeometry(Shape("i", 100, "DejaVu Sans")), DefaultBridge);
  EXPECT_EQ(dot.Pieces, 2);
  EXPECT_EQ(dot.Marks.size(), 1u);
}

TEST_F(GeometryTest, CheckFindsJointsNarrowerThanTheBridgeAndNamesTheLetters) {
  // Kerfline03's joins hold a 1 mm bridge at 50 pt, not a 2 mm one.
  const TPatternShape small = Shape(".WILLIAM/", 50, "Kerfline03");
  const TPatternGeometry g = BuildGeometry(small);
  ASSERT_EQ(g.Pieces.size(), 1u);
  EXPECT_TRUE(CheckCut(small, g, DefaultBridge).Ok());
  const TCutCheck check = CheckCut(small, g, 200);
  ASSERT_EQ(check.Fault, cfNarrowJoint);
  ASSERT_FALSE(check.Marks.empty());
  for (const TCutMark& m : check.Marks) {
    EXPECT_NE(std::string("WILAM").find(m.Letter), std::string::npos) << m.Letter;
    EXPECT_GT(m.X, small.Ink().Left);
    EXPECT_LT(m.X, small.Ink().Right);
    EXPECT_GE(m.Radius, 150);
  }
  EXPECT_EQ(CutMessage(check, 200, luMillimetres).rfind("A joint narrower than 2.0 mm near the '", 0), 0u);
  // Twice the size passes the wider saw.
  const TPatternShape big = small.Resized(100);
  EXPECT_TRUE(CheckCut(big, BuildGeometry(big), 200).Ok());
  // A bridge wider than every joint of the name marks it all over.
  const TPatternShape other = Shape("WILLIAM", 50);
  const TCutCheck wide = CheckCut(other, BuildGeometry(other), 300);
  EXPECT_EQ(wide.Fault, cfNarrowJoint);
  EXPECT_GT(wide.Marks.size(), 3u);
  EXPECT_EQ(CutMessage(wide, 300, luInches).rfind("A joint narrower than 0.12 in near the '", 0), 0u);
}

TEST_F(GeometryTest, CheckFindsLettersTheSawTakesWholeAndNamesThemByPlace) {
  // Welded on a tall rail for a 1 mm bridge and cut with a 3 mm one: the
  // rail keeps one core, which alone used to pass, while the i's dots are
  // thinner than the bridge everywhere and break away.
  TPatternSpec spec;
  spec.Text = "Lili";
  spec.Face = "DejaVu Sans";
  spec.Size = 50;
  spec.CutSafe.On = true;
  spec.CutSafe.Rail = 1000;
  const TPatternShape shape(spec);
  const TCutCheck check = CheckCut(shape, BuildGeometry(shape, CheckTolerance(300)), 300);
  ASSERT_EQ(check.Fault, cfThinPart) << CutMessage(check, 300, luMillimetres);
  std::vector<int> numbers;
  for (const TCutMark& m : check.Marks) {
    EXPECT_EQ(m.Kind, cfThinPart);
    EXPECT_EQ(m.Letter, "i");
    EXPECT_EQ(shape.Spec().Text.substr(static_cast<size_t>(m.Offset), 1), "i");
    numbers.push_back(m.Number);
  }
  // Each i by its place: letters 2 and 4.
  EXPECT_NE(std::find(numbers.begin(), numbers.end(), 2), numbers.end());
  EXPECT_NE(std::find(numbers.begin(), numbers.end(), 4), numbers.end());
  EXPECT_EQ(CutMessage(check, 300, luMillimetres)
                .rfind("The 'i' (letter 2) is thinner than 3.0 mm: it breaks away", 0),
            0u)
      << CutMessage(check, 300, luMillimetres);
  // The bridge it was welded for keeps every dot.
  EXPECT_TRUE(CheckCut(shape, BuildGeometry(shape, CheckTolerance(DefaultBridge)), DefaultBridge).Ok());
}

TEST_F(GeometryTest, CheckFindsSlitsTheBladeCannotCutAndTheWeldClosesThem) {
  // Welded for a 0.1 mm blade, gaps a 2 mm blade cannot pass are left; welded
  // for the 2 mm blade, none are.
  for (const char* text : {"LIAM", "avocado"}) {
    TPatternSpec spec;
    spec.Text = text;
    spec.Face = "Liberation Serif";
    spec.Size = 50;
    spec.CutSafe.On = true;
    spec.CutSafe.Blade = 10;
    const TPatternShape fine(spec);
    const TCutCheck check = CheckCut(fine, BuildGeometry(fine, CheckTolerance(DefaultBridge)), DefaultBridge, 200);
    ASSERT_EQ(check.Fault, cfNarrowSlit) << text;
    EXPECT_EQ(check.Blade, 200);
    for (const TCutMark& m : check.Marks) EXPECT_EQ(m.Kind, cfNarrowSlit) << text;
    EXPECT_EQ(CutMessage(check, DefaultBridge, luMillimetres).rfind("A slit narrower than the 2.0 mm blade at the '", 0), 0u)
        << CutMessage(check, DefaultBridge, luMillimetres);
    // A blade as fine as the weld's finds nothing there.
    EXPECT_TRUE(CheckCut(fine, BuildGeometry(fine, CheckTolerance(DefaultBridge)), DefaultBridge, 10).Ok()) << text;
    spec.CutSafe.Blade = 200;
    const TPatternShape coarse(spec);
    const TCutCheck closed = CheckCut(coarse, BuildGeometry(coarse, CheckTolerance(DefaultBridge)), DefaultBridge, 200);
    EXPECT_TRUE(closed.Ok()) << text << ": " << CutMessage(closed, DefaultBridge, luMillimetres);
  }
}

TEST_F(GeometryTest, ShippedFacesPassTheDefaultCheckFrom50To200Points) {
  // Every picker name between its wings, at the default bridge and blade: no loose piece,
  // narrow joint, thin part or slit. The ends of the slider most densely, the sizes between
  // more sparsely; WILLIAM in capitals has an M beside the right wing and the W's notches.
#ifndef KERFLINE_FACE_CHECK_STRIDE
#define KERFLINE_FACE_CHECK_STRIDE 1
#endif
  std::vector<std::string> names = MaleNames();
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  const std::pair<double, size_t> sizes[] = {{50.0, 3}, {75.0, 25}, {120.0, 25}, {200.0, 3}};
  int checked = 0;
  for (const std::string face : {"Kerfline", "Kerfline02", "Kerfline03"})
    for (const auto& [size, stride] : sizes)
      for (size_t n = 0; n <= names.size(); n += stride * KERFLINE_FACE_CHECK_STRIDE) {
        const std::string name = n < names.size() ? names[n] : "WILLIAM";
        const TPatternShape shape = Shape("." + name + "/", size, face);
        const TCutCheck check = CheckCut(shape, BuildGeometry(shape), DefaultBridge, DefaultBlade);
        ++checked;
        EXPECT_TRUE(check.Ok()) << name << " in " << face << " at " << size << ": "
                                << CutMessage(check, DefaultBridge, luMillimetres);
      }
  EXPECT_GT(checked, 3 * 2 * 600 / (3 * KERFLINE_FACE_CHECK_STRIDE));
}

TEST_F(GeometryTest, EmptyAndSpacesHaveNoGeometryAndNothingToMark) {
  // The pattern faces bridge a space; a plain face's space has no ink.
  for (const auto& [text, face] : {std::pair<std::string, std::string>{"", "Kerfline"},
                                   {"   ", "DejaVu Sans"}}) {
    const TPatternShape shape = Shape(text, 100, face);
    const TPatternGeometry g = BuildGeometry(shape);
    EXPECT_TRUE(g.Empty());
    EXPECT_TRUE(CheckCut(shape, g, DefaultBridge).Ok());
  }
}

}  // namespace
