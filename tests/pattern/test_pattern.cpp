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
#include "PatternPages.h"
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
  const std::string about = ".BARTHOLOMEW/, 200 pt, " + FormatLength(shape.Ink().Width(), luMillimetres) + " long";
  for (int n = 1; n <= plan.Count(); ++n) {
    SCOPED_TRACE(n);
    TPvPage* page = f.preview.GetPage(n);
    // The marks, the pattern over them, the label's two lines, the scale bar and its label.
    ASSERT_EQ(page->ObjectCount(), 6);
    auto* pattern = dynamic_cast<TPvGraphicObject*>(page->Objects(1));
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->ClipToRect);
    // The text rectangle; a sheet laid over the one before reaches under its trim line.
    EXPECT_EQ(pattern->ClipRect, Rect(n == 1 ? 2000 : 1980, 2540, 25940, 19050));
    // Each sheet shows the pattern offset by its window.
    auto* first = dynamic_cast<TPvGraphicObject*>(f.preview.GetPage(1)->Objects(1));
    EXPECT_NEAR(pattern->X, first->X - plan.WindowX(n - 1), 1);
    auto* head = dynamic_cast<TPvTextObject*>(page->Objects(2));
    auto* second = dynamic_cast<TPvTextObject*>(page->Objects(3));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string self = std::to_string(n), of = std::to_string(plan.Count());
    EXPECT_EQ(head->Text, "Sheet " + self + " of " + of + " \u2014 " +
                              (n == 1 ? "lay sheet 2 over it, crosses on crosses; sheet 1 is not trimmed"
                                      : "lay it over sheet " + std::to_string(n - 1) +
                                            ", crosses on crosses; trim sheet " + self +
                                            " on the dashed line"));
    EXPECT_EQ(second->Text, about);
    EXPECT_GT(head->Y, frame.TextBottom);  // outside the pattern
    EXPECT_GT(second->Y, head->Y);
    auto* scale = dynamic_cast<TPvTextObject*>(page->Objects(5));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->Text, "50 mm");
    EXPECT_GT(scale->Y, second->Y);
  }
  // In inches the length and the bar follow.
  PlaceSheets(f.preview, shape, plan, luInches);
  EXPECT_EQ(dynamic_cast<TPvTextObject*>(f.preview.GetPage(1)->Objects(3))->Text,
            ".BARTHOLOMEW/, 200 pt, " + FormatLength(shape.Ink().Width(), luInches) + " long");
  EXPECT_EQ(dynamic_cast<TPvTextObject*>(f.preview.GetPage(1)->Objects(5))->Text, "2 in");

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
  EXPECT_EQ(f.preview.GetPage(1)->ObjectCount(), 3);  // one sheet: no marks, no label; the scale bar
  RemoveSheets(f.preview);
  EXPECT_EQ(f.preview.GetPage(1)->ObjectCount(), 0);
}

// Sheets on each paper: landscape, the program's margins on every side, so
// the text rectangle grows with the sheet while the overlap stays; just
// enough of them for the pattern; and on every sheet the marks, the label
// and the scale bar a quarter inch and more inside the paper's edges.
TEST_F(PatternTest, SheetsFollowThePaperWithTheSameMarginsAndOverlap) {
  struct TCase {
    const char* Paper;
    int32_t Width, Height;  // the landscape sheet, hundredths of a millimetre
  };
  const TCase cases[] = {{"Letter", 27940, 21590}, {"a4", 29700, 21000}, {"LEGAL", 35560, 21590},
                         {"Tabloid", 43180, 27940}};
  const TPatternShape shape = Shape(".BARTHOLOMEW/", 200);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Paper);
    PreviewFixture f;
    TPvPaper paper;
    ASSERT_TRUE(PaperNamed(c.Paper, paper));
    SetPatternPaper(f.preview, paper);
    const TSheetFrame frame = FrameOf(f.preview, f.rtf);
    EXPECT_NEAR(frame.PageWidth, c.Width, 1);
    EXPECT_NEAR(frame.PageHeight, c.Height, 1);
    EXPECT_EQ(frame.TextLeft, 2000);
    EXPECT_NEAR(frame.PageWidth - frame.TextRight, 2000, 1);
    EXPECT_EQ(frame.TextTop, 2540);
    EXPECT_NEAR(frame.PageHeight - frame.TextBottom, 2540, 1);
    const TSheetPlan plan = PlanSheets(shape, frame);
    ASSERT_EQ(plan.Rows, 1);
    EXPECT_EQ(plan.StepX, frame.TextWidth() - SheetOverlap);
    // The joined text rectangles hold the ink, and a sheet fewer would not.
    const double ink = shape.Ink().Width() + 2 * InkPad;
    EXPECT_GE((plan.Columns - 1) * plan.StepX + frame.TextWidth(), ink);
    EXPECT_LT((plan.Columns - 2) * plan.StepX + frame.TextWidth(), ink);
    PlaceSheets(f.preview, shape, plan);
    ASSERT_EQ(f.preview.NumPages(), plan.Count());
    const double px = 100 / 2540.0;  // 100 dpi
    const int32_t edge = 635;        // a quarter inch
    for (int n = 1; n <= plan.Count(); ++n) {
      QImage image(static_cast<int>(std::ceil(frame.PageWidth * px)),
                   static_cast<int>(std::ceil(frame.PageHeight * px)), QImage::Format_Grayscale8);
      image.fill(255);
      QPainter p(&image);
      p.scale(100.0 / MetafileDpi, 100.0 / MetafileDpi);
      p.drawPicture(0, 0, TPictureAccess::Picture(*f.preview.GetPage(n)->Picture()));
      p.end();
      QRect drawn;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.constScanLine(y)[x] < 250) drawn |= QRect(x, y, 1, 1);
      SCOPED_TRACE(n);
      ASSERT_FALSE(drawn.isEmpty());
      // Under the text rectangle: the label and the scale bar are there.
      EXPECT_GT(drawn.bottom(), frame.TextBottom * px);
      EXPECT_GE(drawn.left(), std::floor(edge * px));
      EXPECT_GE(drawn.top(), std::floor(edge * px));
      EXPECT_LE(drawn.right(), std::ceil((frame.PageWidth - edge) * px));
      EXPECT_LE(drawn.bottom(), std::ceil((frame.PageHeight - edge) * px));
    }
  }
}

// Pages of their own follow the printer's paper, a size the engine has no
// name for included, unless a paper was set.
TEST_F(PatternTest, JobPagesFollowThePrintersPaperUnlessOneIsSet) {
  TSimulatedPrinters printers;
  auto* driver = dynamic_cast<TSimulatedPrinterDriver*>(Printer()->Driver());
  ASSERT_NE(driver, nullptr);
  TDevMode mode = driver->DefaultDevMode();
  {
    TJobPages pages;
    EXPECT_EQ(pages.Frame().PageWidth, 27940) << "Letter, as the printer's";
    EXPECT_EQ(pages.Paper().Name, "Letter");
  }
  mode.dmPaperSize = DMPAPER_A4;
  driver->SetDefaults(mode);
  Printer()->SetPrinter(driver->Name(), nullptr);
  TJobPages pages;
  EXPECT_NEAR(pages.Frame().PageWidth, 29700, 1);
  EXPECT_NEAR(pages.Frame().PageHeight, 21000, 1);
  EXPECT_EQ(pages.Paper().Name, "A4");
  EXPECT_FALSE(pages.PaperStale());
  // 200 x 300 mm: no paper of the engine's.
  SetPaperMillimetres(mode, 300, 200);
  driver->SetDefaults(mode);
  Printer()->SetPrinter(driver->Name(), nullptr);
  EXPECT_TRUE(pages.PaperStale());
  TSheetFrame frame = pages.Frame();
  EXPECT_EQ(frame.PageWidth, 30000);
  EXPECT_EQ(frame.PageHeight, 20000);
  EXPECT_EQ(frame.TextRight, 28000);
  EXPECT_EQ(pages.Paper().Name, "200 \u00d7 300 mm");
  // A paper set stands whatever the printer's.
  TPvPaper legal;
  ASSERT_TRUE(PaperNamed("legal", legal));
  pages.SetPaper(legal);
  frame = pages.Frame();
  EXPECT_NEAR(frame.PageWidth, 35560, 1);
  EXPECT_NEAR(frame.PageHeight, 21590, 1);
  EXPECT_FALSE(pages.PaperStale());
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
        // Inside the window (the page's marks and label stand outside it;
        // half a trim line's width reaches a pixel in). The two routes scale
        // in different steps: a level or two of grey apart at an edge, never
        // a glyph.
        const QRect inside = window.toAlignedRect().adjusted(2, 2, -2, -2);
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

// A page's picture drawn at Dpi onto white.
QImage PageImage(TPvPreview& Preview, int Page, double Dpi) {
  const TSheetFrame f;
  const double px = Dpi / 2540;
  QImage image(static_cast<int>(std::ceil(f.PageWidth * px)), static_cast<int>(std::ceil(f.PageHeight * px)),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.scale(Dpi / MetafileDpi, Dpi / MetafileDpi);
  p.drawPicture(0, 0, TPictureAccess::Picture(*Preview.GetPage(Page)->Picture()));
  p.end();
  return image;
}

// How much of a pixel the marks' red covers (0 on white or grey).
double Red(QRgb C) {
  return std::max(0, qRed(C) - qGreen(C)) / 204.0;
}

// Mirrored for the back of a board: sheet for sheet the plain sheets turned
// over within the text rectangle (a sheet laid over its neighbour now
// reaches under the trim line on its right), the labels as they stand. A
// short name goes on a sheet: the editor's line is never mirrored.
TEST_F(PatternTest, AMirroredJobsSheetsAreThePlainOnesTurnedOver) {
  TSimulatedPrinters printers;
  auto job = [](const std::string& Text, double Size, bool Mirror, TJobPages& Pages) {
    TJobSpec spec;
    spec.Pattern.Text = Text;
    spec.Pattern.Face = "Kerfline";
    spec.Pattern.Size = Size;
    spec.Mirror = Mirror;
    return TPatternJob(spec, Pages.Frame());
  };
  {
    TJobPages plain, mirrored;
    EXPECT_FALSE(plain.Place(job("LEO", 75, false, plain)).OnSheets);
    EXPECT_TRUE(mirrored.Place(job("LEO", 75, true, mirrored)).OnSheets);
    EXPECT_EQ(mirrored.Preview().NumPages(), 1);
  }
  TJobPages plain, mirrored;
  const TJobPages::TPlaced placed = plain.Place(job(".BARTHOLOMEW/", 200, false, plain));
  const TJobPages::TPlaced turned = mirrored.Place(job(".BARTHOLOMEW/", 200, true, mirrored));
  ASSERT_GE(placed.Plan.Count(), 2);
  ASSERT_EQ(mirrored.Preview().NumPages(), placed.Plan.Count());
  const TSheetFrame& f = turned.Plan.Frame;
  const int32_t axis = f.TextLeft + f.TextRight;
  for (int n = 1; n <= placed.Plan.Count(); ++n) {
    SCOPED_TRACE(n);
    TPvPage& a = *plain.Preview().GetPage(n);
    TPvPage& b = *mirrored.Preview().GetPage(n);
    ASSERT_EQ(b.ObjectCount(), a.ObjectCount());
    auto* pattern = dynamic_cast<TPvGraphicObject*>(b.Objects(1));
    auto* before = dynamic_cast<TPvGraphicObject*>(a.Objects(1));
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(pattern->ClipRect, Rect(f.TextLeft, f.TextTop, f.TextRight + (n == 1 ? 0 : 20), f.TextBottom));
    EXPECT_EQ(pattern->X, axis - before->X2);
    EXPECT_EQ(pattern->X2, axis - before->X);
    for (int i = 2; i < a.ObjectCount(); ++i) {
      auto* text = dynamic_cast<TPvTextObject*>(b.Objects(i));
      if (!text) continue;
      auto* was = dynamic_cast<TPvTextObject*>(a.Objects(i));
      ASSERT_NE(was, nullptr);
      EXPECT_EQ(text->Text, was->Text);
      EXPECT_EQ(text->X, was->X);
      EXPECT_EQ(text->Y, was->Y);
    }
    // As the pane draws it: above the text rectangle's foot, the plain
    // page turned over (the page is symmetric about the text rectangle).
    ASSERT_EQ(axis, f.PageWidth);
    const QImage seen = PageImage(mirrored.Preview(), n, 50);
    const QImage turnedOver = PageImage(plain.Preview(), n, 50).mirrored(true, false);
    const int foot = static_cast<int>(f.TextBottom * 50 / 2540);
    int ink = 0, apart = 0;
    for (int y = 0; y < foot; ++y)
      for (int x = 0; x < seen.width(); ++x) {
        const QRgb p = seen.pixel(x, y), q = turnedOver.pixel(x, y);
        ink += qGray(p) < 128;
        apart += std::abs(qGray(p) - qGray(q)) > 64 || std::abs(qRed(p) - qRed(q)) > 64;
      }
    EXPECT_GT(ink, 1000);
    EXPECT_LT(apart, 20) << "of " << ink;
  }
}

// At 2000 pt some places of the grid hold none of the ink: they are not made,
// and every sheet that is holds ink. A place left out really is blank.
TEST_F(PatternTest, NoSheetIsMadeWithoutInk) {
  PreviewFixture f;
  const TSheetFrame frame = FrameOf(f.preview, f.rtf);
  int left = 0;
  for (const char* text : {".BARTHOLOMEW/", "WILHELMINA", "AVA"}) {
    SCOPED_TRACE(text);
    const TPatternShape shape = Shape(text, 2000);
    const TSheetPlan plan = PlanSheets(shape, frame);
    left += plan.Columns * plan.Rows - plan.Count();
    for (int row = 0; row < plan.Rows; ++row)
      for (int column = 0; column < plan.Columns; ++column) {
        // The place's window drawn from the whole outline at 10 dpi.
        constexpr double px = 10.0 / 2540;
        QImage window(static_cast<int>(frame.TextWidth() * px) + 1,
                      static_cast<int>(frame.TextHeight() * px) + 1, QImage::Format_Grayscale8);
        window.fill(255);
        QPainter p(&window);
        p.scale(px, px);
        shape.Paint(p, plan.LineX - column * plan.StepX, plan.LineY - row * plan.StepY);
        p.end();
        // Ink anywhere on the pixels the window touches, and on those wholly inside it.
        int ink = 0, inside = 0;
        for (int y = 0; y < window.height(); ++y)
          for (int x = 0; x < window.width(); ++x) {
            const bool dark = window.constScanLine(y)[x] < 250;
            ink += dark;
            inside += dark && x > 0 && y > 0 && x + 2 < window.width() && y + 2 < window.height();
          }
        const int sheet = plan.SheetAt(column, row);
        if (sheet >= 0) {
          EXPECT_GT(ink, 0) << "a blank sheet at row " << row << ", column " << column;
        } else {
          EXPECT_EQ(inside, 0) << "ink left out at row " << row << ", column " << column;
        }
        if (sheet >= 0) {
          EXPECT_EQ(plan.ColumnOf(sheet), column);
          EXPECT_EQ(plan.RowOf(sheet), row);
        }
      }
  }
  EXPECT_GT(left, 0);
}

// Who lies over whom, on a grid of three columns and two rows whose first
// row's last place and second row's first place are not made.
TEST_F(PatternTest, EachSheetSaysHowItJoins) {
  TSheetPlan plan;
  plan.Columns = 3, plan.Rows = 2;
  plan.Made = {0, 1, 4, 5};
  const struct {
    int Index;
    const char* Words;
  } cases[] = {
      {0, "lay sheet 2 over it, crosses on crosses; sheet 1 is not trimmed"},
      {1, "lay it over sheet 1, crosses on crosses; trim sheet 2 on the dashed line"},
      {2, "lay it over sheet 2, crosses on crosses; trim sheet 3 on the dashed line"},
      {3, "lay it over sheet 3, crosses on crosses; trim sheet 4 on the dashed line"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinWords(plan, c.Index), c.Words) << c.Index;
  plan.Made.clear();  // all six: the middle of the second row lies over two
  EXPECT_EQ(JoinWords(plan, 4), "lay it over sheets 2 and 4, crosses on crosses; trim sheet 5 on the dashed lines");
  EXPECT_EQ(JoinWords(plan, 0), "lay sheets 2 and 4 over it, crosses on crosses; sheet 1 is not trimmed");
  // Numbered as a names list numbers them.
  EXPECT_EQ(JoinWords(plan, 1, [](int I) { return I + 11; }),
            "lay it over sheet 11, crosses on crosses; trim sheet 12 on the dashed line");
}

// The dashed line of a sheet laid over its neighbour lies where the strip it
// shares begins, which is where its ink begins: cut on it, no white is left
// between the two sheets' ink. The scale bar is exactly its length.
TEST_F(PatternTest, TheTrimLineIsWhereTheStripBeginsAndTheScaleBarIsTrue) {
  PreviewFixture f;
  const TSheetFrame frame = FrameOf(f.preview, f.rtf);
  const TPatternShape shape = Shape(".BARTHOLOMEW/", 200);
  const TSheetPlan plan = PlanSheets(shape, frame);
  ASSERT_GE(plan.Count(), 2);
  constexpr double Dpi = 600;  // a pixel is 0.04 mm
  constexpr double px = Dpi / 2540;
  for (const TLengthUnit unit : {luMillimetres, luInches}) {
    PlaceSheets(f.preview, shape, plan, unit);
    for (int n = 1; n <= plan.Count(); ++n) {
      SCOPED_TRACE(std::to_string(n) + (unit == luInches ? " in inches" : ""));
      const QImage page = PageImage(f.preview, n, Dpi);
      if (n > 1 && unit == luMillimetres) {
        // Across the line above the text rectangle, where no ink is: the red's middle.
        const int y0 = static_cast<int>((frame.TextTop - 600) * px), y1 = static_cast<int>(frame.TextTop * px);
        const int x0 = static_cast<int>((frame.TextLeft - 100) * px), x1 = static_cast<int>((frame.TextLeft + 100) * px);
        double sum = 0, weight = 0;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            const double r = Red(page.pixel(x, y));
            sum += r * (x + 0.5), weight += r;
          }
        ASSERT_GT(weight, 0) << "no trim line";
        EXPECT_NEAR(sum / weight / px, frame.TextLeft, 2);
      }
      // The bar: the longest run of red along a row below the text rectangle.
      double longest = 0;
      for (int y = static_cast<int>(frame.TextBottom * px); y < page.height(); ++y) {
        double run = 0;
        for (int x = 0; x < page.width(); ++x) {
          const double r = Red(page.pixel(x, y));
          run = r > 0.02 ? run + r : 0;
          longest = std::max(longest, run);
        }
      }
      EXPECT_NEAR(longest / px, ScaleBarLength(unit), 5);  // 0.05 mm
    }
  }
  EXPECT_EQ(ScaleBarLength(luMillimetres), 5000);
  EXPECT_EQ(ScaleBarLength(luInches), 5080);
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
