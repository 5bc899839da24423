// The painter device checked by the pixels it leaves in an image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

#include "Graphics.h"
#include "PainterDevice.h"
#include "QtBridge.h"

namespace {

// An image with a device and a canvas on it; Done() ends painting.
struct Surface {
  // The order of these members matters: the painter opens on the image, the device takes the
  // painter and the canvas takes the device. They are built in this order and destroyed in
  // reverse, so none outlives what it points to.
  QImage Image;
  QPainter Painter;
  TPainterDevice Device;
  TCanvas Canvas;
  Surface(int W, int H, int Dpi = 96)
      : Image(Prepared(W, H)),
        Painter(&Image),
        Device(&Painter, TDeviceCaps::ForSurface(W, H, Dpi)),
        Canvas(&Device) {}
  // The image is filled before the painter opens on it. White is the paper colour that Ink leaves
  // out by default.
  static QImage Prepared(int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
  }
  void Done() {
    // The device finishes while its painter is still active; ending the painter first would leave
    // it nothing to draw with. Tests read pixels after Done.
    Device.Finish();
    Painter.end();
    // KERFLINE_DUMP_DIR keeps each picture for a look by eye.
    const QString dir = qEnvironmentVariable("KERFLINE_DUMP_DIR");
    if (!dir.isEmpty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      Image.save(QString("%1/%2-%3.png").arg(dir, info->name()).arg(++Dumped));
    }
  }
  // Shared by the surfaces of a run, so a test that draws several pictures saves them under
  // different numbers.
  static inline int Dumped = 0;
  TColor At(int X, int Y) const { return FromQColor(Image.pixelColor(X, Y)); }
  // Bounding box (exclusive right/bottom) of pixels matching the test.
  TRect Ink(const std::function<bool(TColor)>& Test = NotWhite) const {
    // Starts inside out, so the first matching pixel sets all four sides. With no match Right
    // stays -1, which a test below uses to show that a colour is absent.
    TRect r{Image.width(), Image.height(), -1, -1};
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (Test(At(x, y))) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          // One past the pixel, to match the exclusive edges of a drawn rectangle: ink in columns
          // 10 to 19 gives Left 10 and Right 20.
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  static bool NotWhite(TColor c) { return c != clWhite; }
};

// Thresholds let slightly blended pixels count, but an edge pixel halfway between red and white,
// about (255, 128, 128), does not.
bool Reddish(TColor c) {
  return GetRValue(c) > 160 && GetGValue(c) < 100 && GetBValue(c) < 100;
}
bool Dark(TColor c) {
  return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
}

TEST(PainterDevice, RectangleHasExclusiveRightAndBottomEdges) {
  Surface s(40, 40);
  s.Canvas.Brush()->SetColor(clRed);
  s.Canvas.Rectangle(10, 10, 20, 20);
  s.Done();
  EXPECT_EQ(s.At(10, 10), clBlack);
  EXPECT_EQ(s.At(19, 19), clBlack);
  EXPECT_EQ(s.At(19, 10), clBlack);
  EXPECT_EQ(s.At(15, 15), clRed);
  EXPECT_EQ(s.At(20, 20), clWhite);
  EXPECT_EQ(s.At(20, 15), clWhite);
  EXPECT_EQ(s.Ink(), Rect(10, 10, 20, 20));
}

TEST(PainterDevice, WindowOriginShiftsLogicalCoordinates) {
  Surface s(40, 40);
  // Logical 5 now falls on pixel 0, so the square from 5 to 15 lands on pixels 0 to 10.
  s.Device.SetWindowOrgEx(5, 5);
  s.Canvas.Brush()->SetColor(clBlue);
  s.Canvas.Pen()->SetStyle(psClear);
  s.Canvas.FillRect(Rect(5, 5, 15, 15));
  s.Done();
  EXPECT_EQ(s.Ink(), Rect(0, 0, 10, 10));
}

TEST(PainterDevice, EllipseIsFilledInsideItsBox) {
  Surface s(60, 60);
  s.Canvas.Brush()->SetColor(clRed);
  // Outline and filling share one colour, so the exact checks below need not tell them apart.
  s.Canvas.Pen()->SetColor(clRed);
  s.Canvas.Ellipse(10, 10, 50, 40);
  s.Done();
  EXPECT_EQ(s.At(30, 25), clRed);
  EXPECT_EQ(s.At(11, 11), clWhite);  // corners of the box stay empty
  EXPECT_EQ(s.At(48, 38), clWhite);
  EXPECT_EQ(s.Ink(), Rect(10, 10, 50, 40));
}

TEST(PainterDevice, GeometricDottedPenHasWidthAndGaps) {
  Surface s(200, 60);
  TPen pen;
  pen.SetHandle(ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_DOT, 6, {BS_SOLID, clBlack, 0}));
  // Assign carries the geometric pen over to the canvas's own pen, so the lines below are drawn
  // with its width and dots.
  s.Canvas.Pen()->Assign(&pen);
  s.Canvas.MoveTo(20, 30);
  s.Canvas.LineTo(180, 30);
  s.Done();
  // Six pixels thick, centred on the line.
  const TRect ink = s.Ink(Dark);
  EXPECT_EQ(ink.Height(), 6);
  // Six rows cannot be centred exactly on one row of pixels, so these two checks ask only that row
  // 30 is covered; rows 27 to 32 would pass.
  EXPECT_LE(ink.Top, 30);
  EXPECT_GE(ink.Bottom, 31);
  // Alternating runs of ink and paper along the line, each about a pen width.
  int runs = 0;
  bool inInk = false;
  int longest = 0, current = 0;
  for (int x = 0; x < 200; ++x) {
    const bool d = Dark(s.At(x, 30));
    if (d && !inInk) ++runs;
    // Length of the current run, ink or paper, restarting at 1 when the colour changes. Two paper
    // pixels, three of ink and one of paper give runs = 1 and longest = 3.
    current = d == inInk ? current + 1 : 1;
    inInk = d;
    if (d) longest = std::max(longest, current);
  }
  // Dots and gaps of about six pixels repeat every 12, some 13 times over the 160 pixels drawn. A
  // solid line would give one long run and fail both checks.
  EXPECT_GE(runs, 10);
  EXPECT_LE(longest, 7);
}

TEST(PainterDevice, TextIsPlacedByTheTopLeftOfItsCell) {
  Surface s(300, 100);
  s.Canvas.Font()->SetHeight(-40);
  s.Canvas.Brush()->SetColor(clYellow);  // opaque: the cell is filled
  const TSize cell = s.Canvas.TextExtent("Hg");
  s.Canvas.TextOut(20, 30, "Hg");
  s.Done();
  EXPECT_EQ(s.At(20, 30), clYellow);
  EXPECT_EQ(s.At(20 + cell.cx - 1, 30 + cell.cy - 1), clYellow);
  EXPECT_EQ(s.At(19, 30), clWhite);
  EXPECT_EQ(s.At(20, 29), clWhite);
  const TRect glyphs = s.Ink(Dark);
  EXPECT_GE(glyphs.Top, 30);
  EXPECT_LE(glyphs.Bottom, 30 + cell.cy);
  EXPECT_GE(glyphs.Left, 20);
}

TEST(PainterDevice, DrawTextAlignsLeftCentreAndRight) {
  const TRect box{50, 10, 450, 70};
  const struct { uint32_t Flag; } cases[] = {{DT_LEFT}, {DT_CENTER}, {DT_RIGHT}};
  for (const auto& c : cases) {
    Surface s(500, 80);
    s.Canvas.Font()->SetHeight(-30);
    s.Canvas.Brush()->SetStyle(bsClear);
    // No canvas drawing call comes before the device calls, so Handle() itself has to bring the
    // font and brush settings onto the device.
    TDevice* d = s.Canvas.Handle();
    TRect r = box;
    const int h = d->DrawText("Kerfline", r, c.Flag | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const int w = d->GetTextExtentPoint32("Kerfline").cx;
    s.Done();
    const TRect ink = s.Ink(Dark);
    EXPECT_GT(h, 0);
    // Where the text should start. With w = 120 that is 50 for left, 450 - 120 = 330 for right and
    // 250 - 60 = 190 for centred.
    const double expected = c.Flag == DT_LEFT    ? box.Left
                            : c.Flag == DT_RIGHT ? box.Right - w / 2.0 - w / 2.0
                                                 : 250 - w / 2.0;
    EXPECT_NEAR(ink.Left, expected, 4) << c.Flag;
    EXPECT_NEAR(ink.Width(), w, 6);
    // The middle of the box is (10 + 70) / 2 = 40. The word has no descenders, so its ink sits
    // above the middle of its cell and needs the wide tolerance.
    EXPECT_NEAR((ink.Top + ink.Bottom) / 2.0, 40, 8);  // vertically centred
  }
}

TEST(PainterDevice, EscapementRotatesTextCounterClockwise) {
  Surface s(200, 300);
  TLogFont lf;
  lf.lfFaceName = "DejaVu Sans";
  lf.lfHeight = -30;
  // Angles are in tenths of a degree, so 900 is a quarter turn.
  lf.lfEscapement = lf.lfOrientation = 900;
  HFONT font = CreateFontIndirect(lf);
  TDevice* d = s.Canvas.Handle();
  d->SelectObject(font);
  d->SetBkMode(TRANSPARENT);
  // The extent is measured along the text as if it were not turned, so below cx is compared with
  // the height of the ink and cy with its width.
  const TSize ext = d->GetTextExtentPoint32("Kerfline");
  d->TextOut(100, 250, "Kerfline");
  s.Done();
  // The font is still selected while Done finishes the painting, so it is deleted afterwards.
  DeleteObject(font);
  // Reading upwards from (100, 250); the cell's top edge now runs up the left side.
  const TRect ink = s.Ink(Dark);
  EXPECT_GT(ink.Height(), ink.Width());
  EXPECT_LE(ink.Bottom, 251);
  EXPECT_GE(ink.Left, 100);
  EXPECT_LE(ink.Right, 100 + ext.cy + 1);
  EXPECT_NEAR(ink.Height(), ext.cx, 6);
}

TEST(PainterDevice, ClipRegionIsInDevicePixelsAndIntersects) {
  Surface s(100, 100);
  HRGN a = CreateRectRgn(0, 0, 60, 60);
  HRGN b = CreateRectRgn(20, 20, 100, 100);
  // The result replaces a: the overlap of the two squares, 20 to 60 both ways.
  CombineRgn(a, a, b, RGN_AND);
  s.Device.SetWindowOrgEx(10, 10);  // the clip ignores the origin
  s.Device.SelectClipRgn(a);
  DeleteObject(a);  // the device keeps its own copy
  DeleteObject(b);
  s.Canvas.Brush()->SetColor(clBlue);
  // With the origin at 10 this covers pixels -10 to 190, more than the image, so the clip alone
  // bounds the ink. Had the clip moved with the origin, the ink would run from 10 to 50.
  s.Canvas.FillRect(Rect(0, 0, 200, 200));
  s.Done();
  EXPECT_EQ(s.Ink(), Rect(20, 20, 60, 60));
}

TEST(PainterDevice, RemovingTheClipDrawsEverywhereAgain) {
  Surface s(50, 50);
  HRGN r = CreateRectRgn(0, 0, 10, 10);
  s.Device.SelectClipRgn(r);
  DeleteObject(r);
  s.Device.SelectClipRgn(0);
  s.Canvas.Brush()->SetColor(clBlue);
  s.Canvas.FillRect(Rect(0, 0, 50, 50));
  s.Done();
  EXPECT_EQ(s.Ink(), Rect(0, 0, 50, 50));
}

// A 100 x 100 picture: red square in the top-left quarter, a black frame.
void RecordSample(TMetafile& mf) {
  mf.SetWidth(100);
  mf.SetHeight(100);
  // The callers use the picture after this canvas has gone out of scope; the tests that record in
  // place use an inner block for the same purpose.
  TMetafileCanvas c(&mf, nullptr);
  c.Brush()->SetColor(clRed);
  c.Pen()->SetStyle(psClear);
  // Without a pen the filled area is one pixel short at the right and bottom, so 51 gives a square
  // of 50, exactly a quarter of the picture.
  c.Rectangle(0, 0, 51, 51);
  c.Pen()->SetStyle(psSolid);
  // A clear brush lets the frame go over the red square without covering it.
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(0, 0, 100, 100);
}

TEST(PainterDevice, MetafileIsPlayedStretchedIntoTheRectangle) {
  TMetafile mf;
  EXPECT_TRUE(mf.Empty());
  RecordSample(mf);
  EXPECT_FALSE(mf.Empty());
  Surface s(400, 400);
  // The stretch doubles the picture, so the red square's edge at 50 lands on 100 + 50 * 2 = 200.
  s.Canvas.StretchDraw(Rect(100, 100, 300, 300), &mf);
  s.Done();
  EXPECT_EQ(s.Ink(), Rect(100, 100, 300, 300));
  EXPECT_EQ(s.Ink(Reddish), Rect(100, 100, 200, 200));
  EXPECT_EQ(s.At(250, 250), clWhite);
  EXPECT_EQ(s.At(299, 200), clBlack);  // the frame, one pixel whatever the stretch
  EXPECT_EQ(s.At(297, 200), clWhite);
}

TEST(PainterDevice, PlayedMetafileStaysInsideTheDevicesClip) {
  TMetafile mf;
  mf.SetWidth(100);
  mf.SetHeight(100);
  {
    TMetafileCanvas c(&mf, nullptr);
    HRGN r = CreateRectRgn(0, 0, 100, 100);  // the picture's own clip is the whole picture
    c.Handle()->SelectClipRgn(r);
    DeleteObject(r);
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(0, 0, 100, 100));
  }
  Surface s(200, 200);
  HRGN clip = CreateRectRgn(0, 0, 50, 200);
  s.Device.SelectClipRgn(clip);
  DeleteObject(clip);
  // Stretched, the picture's own clip covers all 200 pixels. If it replaced the device's clip
  // instead of being intersected with it, the ink would reach 200 and not stop at 50.
  s.Canvas.StretchDraw(Rect(0, 0, 200, 200), &mf);
  s.Done();
  EXPECT_EQ(s.Ink(), Rect(0, 0, 50, 200));
}

TEST(PainterDevice, MetafileTextKeepsItsSizeWhenPlayedOneToOne) {
  TMetafile mf;
  mf.SetWidth(300);
  mf.SetHeight(100);
  {
    TMetafileCanvas c(&mf, nullptr);
    c.Font()->SetHeight(-40);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(10, 10, "Kerf");
  }
  Surface direct(300, 100), played(300, 100);
  direct.Canvas.Font()->SetHeight(-40);
  direct.Canvas.Brush()->SetStyle(bsClear);
  direct.Canvas.TextOut(10, 10, "Kerf");
  direct.Done();
  played.Canvas.StretchDraw(Rect(0, 0, 300, 100), &mf);
  played.Done();
  const TRect a = direct.Ink(Dark), b = played.Ink(Dark);
  EXPECT_NEAR(a.Left, b.Left, 1);
  EXPECT_NEAR(a.Top, b.Top, 1);
  EXPECT_NEAR(a.Right, b.Right, 2);
  EXPECT_NEAR(a.Bottom, b.Bottom, 2);
}

TEST(PainterDevice, BitmapsAreStretchedWithARasterOperation) {
  TBitmap bmp;
  // Four different colours, so a flipped or mirrored picture would fail. Stretched to 20 x 20,
  // each pixel becomes a block of 10, and the checks at 5 and 15 read the middle of a block.
  bmp.SetSize(2, 2);
  bmp.SetPixel(0, 0, clRed);
  bmp.SetPixel(1, 0, clLime);
  bmp.SetPixel(0, 1, clBlue);
  bmp.SetPixel(1, 1, clBlack);
  {
    Surface s(40, 40);
    s.Canvas.SetCopyMode(0);  // unknown: copied
    s.Canvas.StretchDraw(Rect(0, 0, 20, 20), &bmp);
    s.Done();
    EXPECT_EQ(s.At(5, 5), clRed);
    EXPECT_EQ(s.At(15, 5), clLime);
    EXPECT_EQ(s.At(5, 15), clBlue);
    EXPECT_EQ(s.At(15, 15), clBlack);
    EXPECT_EQ(s.At(25, 25), clWhite);
  }
  {
    Surface s(20, 20);
    // Cyan is the destination for the AND, which works on each channel: (255, 0, 0) with (0, 255,
    // 255) leaves black, while lime and blue come through unchanged.
    s.Canvas.Brush()->SetColor(RGB(0, 255, 255));
    s.Canvas.FillRect(Rect(0, 0, 20, 20));
    s.Canvas.SetCopyMode(SRCAND);
    s.Canvas.StretchDraw(Rect(0, 0, 20, 20), &bmp);
    s.Done();
    EXPECT_EQ(s.At(5, 5), clBlack);  // red AND cyan
    EXPECT_EQ(s.At(15, 5), clLime);  // lime AND cyan
    EXPECT_EQ(s.At(5, 15), clBlue);  // blue AND cyan
  }
  {
    Surface s(20, 20);
    // The source is inverted and the destination plays no part: red turns to cyan and black to
    // white.
    s.Canvas.SetCopyMode(NOTSRCCOPY);
    s.Canvas.StretchDraw(Rect(0, 0, 20, 20), &bmp);
    s.Done();
    EXPECT_EQ(s.At(5, 5), RGB(0, 255, 255));
    EXPECT_EQ(s.At(15, 15), clWhite);
  }
}

TEST(PainterDevice, ColouredTextCanBeFilledAsOutlines) {
  Surface s(300, 100);
  s.Canvas.Font()->SetHeight(-60);
  TDevice* d = s.Canvas.Handle();
  // Text put out between BeginPath and EndPath is gathered as outlines and not painted; FillPath
  // then fills them with the brush selected at that moment.
  d->BeginPath();
  d->TextOut(10, 10, "Kerf");
  d->EndPath();
  HBRUSH red = CreateBrushIndirect({BS_SOLID, clRed, 0});
  HGDIOBJ old = d->SelectObject(red);
  d->FillPath();
  // The old brush goes back first, because a brush must not be deleted while it is selected.
  d->SelectObject(old);
  DeleteObject(red);
  s.Done();
  const TRect ink = s.Ink(Reddish);
  EXPECT_GT(ink.Width(), 60);
  EXPECT_GE(ink.Top, 10);
  EXPECT_EQ(s.Ink(Dark).Right, -1);  // nothing black: only the filled outlines
}

// Closed solid outlines on an image are filled as spans; they must set the
// very pixels the stroker sets (which a recorded picture, replayed 1:1, uses).
TEST(PainterDevice, FilledOutlinesMatchTheStroker) {
  // Taking any canvas lets the same calls draw on the image and into the recording, so a
  // difference between the two comes from how they are carried out.
  auto draw = [](TCanvas& C) {
    C.Pen()->SetColor(clRed);
    C.Brush()->SetStyle(bsClear);
    C.Rectangle(3, 4, 40, 30);
    C.Rectangle(50, 5, 51, 6);  // one pixel
    // Setting the colour also ends the clear style, so the next rectangle is filled.
    C.Brush()->SetColor(clBlue);
    C.Rectangle(10, 35, 30, 45);
    C.Pen()->SetColor(clGreen);
    // The last point repeats the first, which closes the outline.
    C.Polyline({Point(45, 10), Point(70, 10), Point(70, 40), Point(45, 40), Point(45, 10)});
    C.Polyline({Point(5, 50), Point(60, 50), Point(60, 55)});  // open: stroked as before
  };
  Surface direct(80, 60);
  draw(direct.Canvas);
  direct.Done();
  TMetafile picture;
  picture.SetWidth(80);
  picture.SetHeight(60);
  {
    TMetafileCanvas recorder(&picture, nullptr);
    draw(recorder);
  }
  Surface replayed(80, 60);
  replayed.Canvas.StretchDraw(Rect(0, 0, 80, 60), &picture);
  replayed.Done();
  EXPECT_EQ(direct.Image, replayed.Image);
  // Equal images could still both be wrong, so two neighbouring pixels are pinned: the left edge
  // is pure red and the pixel inside it is pure white.
  EXPECT_EQ(direct.Image.pixel(3, 17), qRgb(255, 0, 0));
  EXPECT_EQ(direct.Image.pixel(4, 17), qRgb(255, 255, 255));
}

}  // namespace

// Widths are kept once measured: a width must follow the font's face, size
// and style, whichever was measured first, at any resolution.
TEST(PainterDevice, TextWidthsFollowTheFontInAnyOrder) {
  struct TCase {
    const char* Face;
    int Height;
    TFontStyles Style;
    int Dpi;
  };
  // The first case is the base and the others each change one field of it. The checks at the end
  // go by position, so keep the order.
  const TCase cases[] = {{"DejaVu Sans", -20, 0, 96},
                         {"DejaVu Sans", -20, fsBold, 96},
                         {"DejaVu Sans", -40, 0, 96},
                         {"DejaVu Sans Mono", -20, 0, 96},
                         {"DejaVu Sans", -20, 0, 600}};
  constexpr int n = std::size(cases);
  auto measure = [](const TCase& C) {
    QImage image(10, 10, QImage::Format_RGB32);
    // Converts to dots per metre, rounded: 96 / 0.0254 is 3779.5 and becomes 3780. It is set
    // before the painter opens, so that painter and device agree on the resolution.
    image.setDotsPerMeterX(static_cast<int>(C.Dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(C.Dpi / 0.0254 + 0.5));
    QPainter painter(&image);
    TPainterDevice device(&painter, TDeviceCaps::ForSurface(10, 10, C.Dpi));
    TCanvas canvas(&device);
    canvas.Font()->SetName(C.Face);
    canvas.Font()->SetHeight(C.Height);
    canvas.Font()->SetStyle(C.Style);
    const TSize size = canvas.TextExtent("Sheet 2 of 3");
    device.Finish();
    return size.cx;
  };
  int forward[n], backward[n];
  for (int i = 0; i < n; ++i) forward[i] = measure(cases[i]);
  // Measured again in reverse, so that a width depending on which font came just before would
  // differ between the two passes.
  for (int i = n - 1; i >= 0; --i) backward[i] = measure(cases[i]);
  for (int i = 0; i < n; ++i) EXPECT_EQ(forward[i], backward[i]) << i;
  EXPECT_GT(forward[1], forward[0]);          // bold
  EXPECT_GT(forward[2], forward[0] * 3 / 2);  // twice the height
  EXPECT_NE(forward[3], forward[0]);          // another face
  EXPECT_EQ(forward[4], forward[0]);          // heights are in pixels at any resolution
}
