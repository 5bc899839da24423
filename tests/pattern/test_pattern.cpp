// The pattern module: a name measured from its face's outlines, its sheets,
// size and length, and the sheets as the preview's pages draw them. The
// joined sheets of every picker name are rendered and must be one piece.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRawFont>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "NameLists.h"
#include "PatternFonts.h"
#include "PatternLayout.h"
#include "PatternOutline.h"
#include "PatternShapes.h"
#include "PatternSheets.h"
#include "PvObjects.h"
#include "PvPreview.h"
#include "PvRtfFuncs.h"
#include "PvRtfPreview.h"
#include "QtBridge.h"
#include "TestSupport.h"

#ifndef KERFLINE_SHEET_CHECK_STRIDE
#define KERFLINE_SHEET_CHECK_STRIDE 1
#endif

namespace {

using namespace Pattern;

using PatternTest = TPatternShapes;

TEST_F(PatternTest, ShapeScalesWithItsSizeAndHasNoInkForSpaces) {
  const TPatternShape small = Shape(".BARTHOLOMEW/", 50);
  const TPatternShape big = small.Resized(200);
  ASSERT_TRUE(small.HasInk());
  EXPECT_NEAR(big.Ink().Width(), small.Ink().Width() * 4, 1e-6);
  EXPECT_NEAR(big.Advance(), small.Advance() * 4, 1e-6);
  EXPECT_NEAR(big.Ink().Height(), small.Ink().Height() * 4, 1e-6);
  // Measured afresh at the bigger size, the same to a hundredth of a millimetre.
  const TPatternShape fresh = Shape(".BARTHOLOMEW/", 200);
  EXPECT_NEAR(fresh.Ink().Width(), big.Ink().Width(), 1);
  // The ink stands on the line: below its top, above its bottom.
  EXPECT_GT(big.Ink().Top, 0);
  EXPECT_LT(big.Ink().Bottom, big.LineHeight());
  EXPECT_FALSE(Shape("", 200).HasInk());
}

// Bold or italic asked of a face that has no such style: the outline is
// thickened or slanted as the screen shows it, never the same face again;
// a face's own bold is its own outline, untouched.
TEST_F(PatternTest, ABoldOrItalicTheFaceLacksIsMadeAsTheScreenMakesIt) {
  auto shape = [](const char* Face, TFontStyles Style, const char* Text) {
    TPatternSpec spec;
    spec.Text = Text;
    spec.Face = Face;
    spec.Style = Style;
    spec.Size = RefSize;
    return TPatternShape(spec);
  };
  // Z003 is one style, Medium Italic: bold grows each side by a 48th of the
  // em (100 pt: 35.28 mm, so 0.735 mm each side).
  const TExtent z = shape("Z003", 0, "l").Ink(), zBold = shape("Z003", fsBold, "l").Ink();
  EXPECT_NEAR(zBold.Width() - z.Width(), 2 * 3528 / 48.0, 3);
  EXPECT_NEAR(zBold.Height() - z.Height(), 2 * 3528 / 48.0, 3);
  EXPECT_NEAR(shape("Z003", fsItalic, "l").Ink().Width(), z.Width(), 1e-6) << "italic already";
  // DejaVu Sans has its own bold.
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(3528);
  const QRawFont raw = QRawFont::fromFont(font);
  const quint32 l = raw.glyphIndexesForString("l").value(0);
  EXPECT_EQ(GlyphPath(raw, l), raw.pathForGlyph(l));
  // A face with no italic leans about its baseline, once: the stem's top
  // moves right by 0.2126 of its height above the baseline.
  const TPatternShape upright = shape("Kerfline", 0, "I"),
                      leaning = shape("Kerfline", fsItalic, "I");
  const double top = upright.Ink().Top, baseline = upright.Ascent();
  auto topCentre = [&](const TPatternShape& S) {
    QPainterPath box;
    box.addRect(QRectF(-1e5, top, 2e5, (baseline - top) / 50));
    return S.Outline()->Path.intersected(box).boundingRect().center().x();
  };
  EXPECT_NEAR(topCentre(leaning) - topCentre(upright), 0.2126 * (baseline - top),
              0.02 * (baseline - top));
}

TEST_F(PatternTest, SheetsCoverTheInkWithTheFewestColumnsAndRows) {
  const TSheetFrame frame;
  struct Case {
    const char* Text;
    double Size;
    int Columns, Rows;  // 0: at least two
  } cases[] = {{".ADAM/", 75, 1, 1},        {".BARTHOLOMEW/", 200, 0, 1},
               {"BARTHOLOMEW", 400, 0, 1},  {"BARTHOLOMEW", 2000, 0, 0},
               {"I", 1000, 1, 0},           {"", 200, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " at " + std::to_string(c.Size));
    const TPatternShape shape = Shape(c.Text, c.Size);
    const TSheetPlan plan = PlanSheets(shape, frame);
    EXPECT_EQ(plan.Columns > 1, c.Columns == 0);
    if (c.Columns) {
      EXPECT_EQ(plan.Columns, c.Columns);
    }
    EXPECT_EQ(plan.Rows > 1, c.Rows == 0);
    if (c.Rows) {
      EXPECT_EQ(plan.Rows, c.Rows);
    }
    EXPECT_EQ(plan.StepX, frame.TextWidth() - SheetOverlap);
    if (!shape.HasInk()) continue;
    // The joined text area holds the ink with room to spare …
    const double joinedW = plan.StepX * (plan.Columns - 1) + frame.TextWidth();
    const double joinedH = plan.StepY * (plan.Rows - 1) + frame.TextHeight();
    const TExtent& ink = shape.Ink();
    EXPECT_GE(plan.LineX + ink.Left, InkPad - 1e-6);
    EXPECT_LE(plan.LineX + ink.Right, joinedW - InkPad + 1e-6);
    EXPECT_GE(plan.LineY + ink.Top, InkPad - 1e-6);
    EXPECT_LE(plan.LineY + ink.Bottom, joinedH - InkPad + 1e-6);
    // … centred across, and one sheet fewer would not hold it.
    EXPECT_NEAR(plan.LineX + ink.Left, joinedW - (plan.LineX + ink.Right), 1e-6);
    if (plan.Columns > 1) {
      EXPECT_GT(ink.Width() + 2 * InkPad, joinedW - plan.StepX);
    }
    if (plan.Rows > 1) {
      EXPECT_GT(ink.Height() + 2 * InkPad, joinedH - plan.StepY);
    } else {
      EXPECT_EQ(plan.LineY, 0);  // one row: the line's top where the one-line path puts it
    }
  }
}

TEST_F(PatternTest, LengthSetsTheSizeAndFitFindsTheLargestOneSheetSize) {
  const TSheetFrame frame;
  for (const std::string face : {"Kerfline", "Kerfline02", "Kerfline03"}) {
    SCOPED_TRACE(face);
    const TPatternShape shape = Shape(".BARTHOLOMEW/", 75, face);
    for (double mm : {150.0, 600.0, 1234.5}) {
      const double size = SizeForLength(shape, mm * 100);
      EXPECT_NEAR(Shape(".BARTHOLOMEW/", size, face).Ink().Width(), mm * 100, 20) << mm;
    }
    EXPECT_EQ(SizeForLength(shape, 1), MinSize);
    EXPECT_EQ(SizeForLength(shape, 1e9), MaxSize);
    const double fit = FitSize(shape, frame);
    EXPECT_EQ(fit, std::floor(fit));
    EXPECT_EQ(PlanSheets(shape.Resized(fit), frame).Count(), 1);
    EXPECT_GT(PlanSheets(shape.Resized(fit + 1), frame).Count(), 1);
  }
  EXPECT_EQ(SizeForLength(Shape("", 75), 60000), 0);
  EXPECT_EQ(FitSize(Shape("", 75), frame), 0);
  // A short name fits at far more than the slider's largest size.
  EXPECT_GT(FitSize(Shape("I", 75), frame), 200);
}

TEST_F(PatternTest, LengthsAndSizesReadAsAMakerWritesThem) {
  EXPECT_EQ(FormatSize(41234, 6789, luMillimetres), "412.3 \u00d7 67.9 mm");
  EXPECT_EQ(FormatSize(25400, 5080, luInches), "10.00 \u00d7 2.00 in");
  EXPECT_EQ(FormatLength(60000, luMillimetres), "600.0 mm");
  EXPECT_EQ(FormatPoints(200), "200");
  EXPECT_EQ(FormatPoints(612.345), "612.3");
}

// A preview set up as the program's: landscape Letter, 20-mm side margins.
struct PreviewFixture {
  PreviewFixture() {
    preview.SetOrientation(pvLandscape);
    preview.SetPaperSize(Letter);
    rtf.SetPreview(&preview);
  }
  TSimulatedPrinters printers;
  TPvPreview preview{nullptr};
  TPvRtfPreview rtf{nullptr};
};

TEST_F(PatternTest, TheProgramsPageGivesTheFrameAndSheetsBecomePages) {
  PreviewFixture f;
  const TSheetFrame frame = FrameOf(f.preview, f.rtf);
  EXPECT_EQ(frame.PageWidth, 27940);
  EXPECT_EQ(frame.PageHeight, 21590);
  EXPECT_EQ(frame.TextLeft, 2000);
  EXPECT_EQ(frame.TextRight, 25940);
  EXPECT_EQ(frame.TextTop, 2540);
  EXPECT_EQ(frame.TextBottom, 19050);

  TPatternShape shape = Shape(".BARTHOLOMEW/", 200);
  TSheetPlan plan = PlanSheets(shape, frame);
  ASSERT_GE(plan.Count(), 2);
  f.preview.SetCurrentPage(1);
  PlaceSheets(f.preview, shape, plan);
  ASSERT_EQ(f.preview.NumPages(), plan.Count());
  EXPECT_EQ(f.preview.RtfInformation()->Count(), 0);
  for (int n = 1; n <= plan.Count(); ++n) {
    SCOPED_TRACE(n);
    TPvPage* page = f.preview.GetPage(n);
    ASSERT_EQ(page->ObjectCount(), 3);  // the pattern, the marks, the label
    auto* pattern = dynamic_cast<TPvGraphicObject*>(page->Objects(0));
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->ClipToRect);
    EXPECT_EQ(pattern->ClipRect, Rect(2000, 2540, 25940, 19050));
    // Each sheet shows the pattern offset by its window.
    auto* first = dynamic_cast<TPvGraphicObject*>(f.preview.GetPage(1)->Objects(0));
    EXPECT_NEAR(pattern->X, first->X - plan.WindowX(n - 1), 1);
    auto* label = dynamic_cast<TPvTextObject*>(page->Objects(2));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text, "Sheet " + std::to_string(n) + " of " + std::to_string(plan.Count()) +
                               " \u2014 .BARTHOLOMEW/, 200 pt");
    EXPECT_GT(label->Y, frame.TextBottom);  // outside the pattern
  }

  // A smaller pattern keeps the sheet in view when it still exists.
  f.preview.SetCurrentPage(2);
  shape = shape.Resized(150);
  plan = PlanSheets(shape, frame);
  PlaceSheets(f.preview, shape, plan);
  EXPECT_EQ(f.preview.NumPages(), plan.Count());
  EXPECT_EQ(f.preview.CurrentPage(), 2);
  shape = Shape("IO", 300);
  plan = PlanSheets(shape, frame);
  ASSERT_EQ(plan.Count(), 1);
  PlaceSheets(f.preview, shape, plan);
  EXPECT_EQ(f.preview.NumPages(), 1);
  EXPECT_EQ(f.preview.CurrentPage(), 1);
  EXPECT_EQ(f.preview.GetPage(1)->ObjectCount(), 1);  // one sheet: no marks, no label
  RemoveSheets(f.preview);
  EXPECT_EQ(f.preview.GetPage(1)->ObjectCount(), 0);
}

// The sheets' pages drawn where they are joined: each page picture, clipped
// to its text rectangle, placed at its window in the joined area.
QImage JoinedSheets(TPvPreview& Preview, const TSheetPlan& Plan, double Dpi) {
  const TSheetFrame& f = Plan.Frame;
  const double px = Dpi / 2540;  // pixels per hundredth of a millimetre
  const double w = (Plan.StepX * (Plan.Columns - 1) + f.TextWidth()) * px;
  const double h = (Plan.StepY * (Plan.Rows - 1) + f.TextHeight()) * px;
  QImage image(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)),
               QImage::Format_Grayscale8);
  image.fill(255);
  QPainter p(&image);
  for (int i = 0; i < Plan.Count(); ++i) {
    TMetafile* picture = Preview.GetPage(i + 1)->Picture();
    p.save();
    p.setClipRect(QRectF(Plan.WindowX(i) * px, Plan.WindowY(i) * px, f.TextWidth() * px,
                         f.TextHeight() * px));
    p.translate((Plan.WindowX(i) - f.TextLeft) * px, (Plan.WindowY(i) - f.TextTop) * px);
    p.scale(Dpi / MetafileDpi, Dpi / MetafileDpi);
    p.drawPicture(0, 0, TPictureAccess::Picture(*picture));
    p.restore();
  }
  p.end();
  return image;
}

// Pieces of ink (grey below Threshold), neighbours in eight directions joined.
int CountPieces(const QImage& Image, QRect& Box, int Threshold = 128) {
  const int w = Image.width(), h = Image.height();
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  auto ink = [&](int x, int y) { return Image.constScanLine(y)[x] < Threshold; };
  int pieces = 0;
  std::vector<std::pair<int, int>> stack;
  Box = QRect();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!ink(x, y) || seen[static_cast<size_t>(y) * w + x]) continue;
      ++pieces;
      stack.push_back({x, y});
      seen[static_cast<size_t>(y) * w + x] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        Box |= QRect(cx, cy, 1, 1);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink(nx, ny)) continue;
            uint8_t& s = seen[static_cast<size_t>(ny) * w + nx];
            if (!s) {
              s = 1;
              stack.push_back({nx, ny});
            }
          }
      }
    }
  return pieces;
}

// A sheet's page leaves out the glyphs that do not reach its window: what it
// shows there must be what the whole outline shows, at the pane's zoom and at
// a printer's resolution alike.
TEST_F(PatternTest, EachSheetShowsTheWholeOutlineInItsWindow) {
  PreviewFixture f;
  const TSheetFrame frame = FrameOf(f.preview, f.rtf);
  struct Case {
    const char* Text;
    double Size;
  } cases[] = {{".BARTHOLOMEW/", 200}, {"WILHELMINA", 480}, {"AVA", 1500}};
  for (const Case& c : cases) {
    const TPatternShape shape = Shape(c.Text, c.Size);
    const TSheetPlan plan = PlanSheets(shape, frame);
    ASSERT_GE(plan.Count(), 2) << c.Text;
    PlaceSheets(f.preview, shape, plan);
    for (const double dpi : {19.2, 300.0}) {
      const double px = dpi / 2540;
      const QRectF window(frame.TextLeft * px, frame.TextTop * px, frame.TextWidth() * px,
                          frame.TextHeight() * px);
      for (int i = 0; i < plan.Count(); ++i) {
        SCOPED_TRACE(std::string(c.Text) + " sheet " + std::to_string(i + 1) + " at " +
                     std::to_string(dpi) + " dpi");
        auto canvas = [&] {
          QImage image(static_cast<int>(std::ceil(frame.PageWidth * px)),
                       static_cast<int>(std::ceil(frame.PageHeight * px)),
                       QImage::Format_Grayscale8);
          image.fill(255);
          return image;
        };
        QImage sheet = canvas(), whole = canvas();
        {
          QPainter p(&sheet);
          p.setClipRect(window);
          p.scale(dpi / MetafileDpi, dpi / MetafileDpi);
          p.drawPicture(0, 0, TPictureAccess::Picture(*f.preview.GetPage(i + 1)->Picture()));
        }
        {
          QPainter p(&whole);
          p.setClipRect(window);
          p.scale(px, px);
          shape.Paint(p, plan.LineX + frame.TextLeft - plan.WindowX(i),
                      plan.LineY + frame.TextTop - plan.WindowY(i));
        }
        // Inside the window (the page's marks and label stand outside it).
        // The two routes scale in different steps: a level or two of grey
        // apart at an edge, never a glyph.
        const QRect inside = window.toAlignedRect().adjusted(1, 1, -1, -1);
        int ink = 0, apart = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
          for (int x = inside.left(); x <= inside.right(); ++x) {
            const int a = sheet.constScanLine(y)[x], b = whole.constScanLine(y)[x];
            ink += b < 128;
            apart += std::abs(a - b) > 16;
          }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(apart, 0);
      }
    }
  }
}

TEST_F(PatternTest, EveryPickerNameIsOnePieceOnItsJoinedSheetsInEachFace) {
  PreviewFixture f;
  const TSheetFrame frame = FrameOf(f.preview, f.rtf);
  constexpr double Dpi = 100;
  std::vector<std::string> names = MaleNames();
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  ASSERT_EQ(names.size(), 600u);
  int checked = 0, multi = 0;
  for (const std::string face : {"Kerfline", "Kerfline02", "Kerfline03"}) {
    for (size_t n = 0; n < names.size(); n += KERFLINE_SHEET_CHECK_STRIDE) {
      for (const std::string& text : {names[n], "." + names[n] + "/"}) {
        TPatternSpec spec;
        spec.Text = text;
        spec.Face = face;
        spec.Size = 200;
        spec.Color = clBlack;
        const TPatternShape shape(spec);
        const TSheetPlan plan = PlanSheets(shape, frame);
        PlaceSheets(f.preview, shape, plan);
        QRect box;
        const int pieces = CountPieces(JoinedSheets(f.preview, plan, Dpi), box);
        ++checked;
        multi += plan.Count() > 1;
        ASSERT_EQ(pieces, 1) << text << " in " << face << " on " << plan.Count() << " sheets";
        // As long and as tall as the line drawn from the font, to a pixel.
        const double mm = 25.4 / Dpi;
        EXPECT_NEAR(box.width() * mm, shape.Ink().Width() / 100, 2 * mm) << text << " " << face;
        EXPECT_NEAR(box.height() * mm, shape.Ink().Height() / 100, 2 * mm) << text << " " << face;
      }
    }
  }
  EXPECT_GT(multi, checked / 2);  // most of them need more than one sheet at 200 pt
}

}  // namespace
