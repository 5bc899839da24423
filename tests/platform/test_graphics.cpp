/*
 * Checks the drawing settings and the canvas without painting a pixel. Fonts, pens and brushes are
 * tested alone first: a small counter turns their change events into numbers, and the objects made
 * from them are looked up by handle. Then a canvas draws on a recording device, whose log is
 * cleared at chosen moments so that what remains shows which selections one draw call caused.
 */
#include <gtest/gtest.h>

#include "Graphics.h"
#include "RecordingDevice.h"

namespace {

// The handler captures this, so a counter must stay where it is while the watched object can still
// raise events.
struct EventCounter {
  int Count = 0;
  TObject* Last = nullptr;
  TNotifyEvent Handler() {
    return [this](TObject* Sender) {
      ++Count;
      Last = Sender;
    };
  }
};

TEST(Font, SizeAndHeightFollowPixelsPerInch) {
  TFont f;
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);  // 96 per inch
  f.SetPixelsPerInch(600);
  EXPECT_EQ(f.Height(), -16);  // the resolution alone keeps the height
  // 16 pixels * 72 / 600 is 1.92 points, which rounds to 2.
  EXPECT_EQ(f.Size(), 2);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -100);
  EXPECT_EQ(f.Size(), 12);
}

TEST(Font, AssignKeepsOwnResolutionAndCarriesThePointSize) {
  TFont screen;
  screen.SetName("Kerfline");
  screen.SetHeight(-16);  // 12 pt at 96
  screen.SetColor(clRed);
  screen.SetStyle(fsBold | fsItalic);
  TFont picture;
  picture.SetPixelsPerInch(600);
  EventCounter events;
  picture.OnChange = events.Handler();
  // The 12 points are carried over and the height is worked out anew, 12 * 600 / 72 = 100 pixels.
  // Name, colour, style and height change together, yet one event is raised.
  picture.Assign(&screen);
  EXPECT_EQ(picture.PixelsPerInch(), 600);
  EXPECT_EQ(picture.Size(), 12);
  EXPECT_EQ(picture.Height(), -100);
  EXPECT_EQ(picture.Name(), "Kerfline");
  EXPECT_EQ(picture.Color(), clRed);
  EXPECT_EQ(picture.Style(), fsBold | fsItalic);
  EXPECT_EQ(events.Count, 1);
  // At the same resolution the height itself is copied.
  TFont same;
  screen.SetHeight(-17);
  same.Assign(&screen);
  EXPECT_EQ(same.Height(), -17);
}

TEST(Font, LogFontAndEvents) {
  TFont f;
  EventCounter events;
  f.OnChange = events.Handler();
  f.SetName("Arial");  // already so
  f.SetHeight(-13);    // already so
  EXPECT_EQ(events.Count, 0);
  f.SetStyle(fsBold | fsUnderline);
  f.SetHeight(-40);
  EXPECT_EQ(events.Count, 2);
  EXPECT_EQ(events.Last, &f);
  TLogFont lf = f.LogFont();
  EXPECT_EQ(lf.lfHeight, -40);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(*GetFontObject(f.Handle()), lf);
}

TEST(Pen, HandleFollowsSettingsAndAGivenHandleIsOwned) {
  // Counted before the inner block, so the last check runs after pen and copy are destroyed and
  // shows handles they left behind.
  const size_t before = GdiObjectCount();
  {
    TPen pen;
    EventCounter events;
    pen.OnChange = events.Handler();
    HPEN first = pen.Handle();
    EXPECT_EQ(pen.Handle(), first);  // made once
    pen.SetColor(clBlack);           // unchanged: no event, same handle
    EXPECT_EQ(pen.Handle(), first);
    EXPECT_EQ(events.Count, 0);
    pen.SetStyle(psDot);
    EXPECT_EQ(events.Count, 1);
    // The new pen is made before the old handle is checked, so the check also needs the old handle
    // value not to be given out again.
    HPEN dotted = pen.Handle();
    EXPECT_EQ(GdiObjectKind(first), gkNone);  // the old one was freed
    EXPECT_EQ(GetPenObject(dotted)->Style, PS_DOT);

    HPEN geo = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID, 8, {BS_SOLID, clRed, 0});
    // The pen takes ownership here, so the test does not delete geo; SetWidth below frees it.
    pen.SetHandle(geo);
    EXPECT_EQ(pen.Handle(), geo);
    EXPECT_TRUE(pen.HasOwnHandle());
    TPen copy;
    copy.Assign(&pen);
    // The copy needs a handle of its own, or two pens would free the same one.
    EXPECT_NE(copy.Handle(), geo);
    EXPECT_EQ(GetPenObject(copy.Handle())->Width, 8u);
    pen.SetWidth(3);  // a setting change drops the given pen
    EXPECT_EQ(GdiObjectKind(geo), gkNone);
    EXPECT_FALSE(pen.HasOwnHandle());
  }
  EXPECT_EQ(GdiObjectCount(), before);
}

TEST(Brush, AColourMakesAClearBrushSolid) {
  TBrush b;
  b.SetStyle(bsClear);
  EXPECT_EQ(b.LogBrush().lbStyle, BS_NULL);
  // A colour makes the brush solid again, so a caller that wants it clear has to set the style
  // after the colour.
  b.SetColor(clRed);
  EXPECT_EQ(b.Style(), bsSolid);
  b.SetStyle(bsDiagCross);
  EXPECT_EQ(b.LogBrush().lbStyle, BS_HATCHED);
  EXPECT_EQ(b.LogBrush().lbHatch, HS_DIAGCROSS);
}

TEST(Canvas, SelectsCurrentObjectsBeforeEachUse) {
  TRecordingDevice dev(TDeviceCaps::ForSurface(1000, 1000, 600));
  TCanvas canvas(&dev);
  canvas.Brush()->SetStyle(bsClear);
  canvas.Pen()->SetColor(clRed);
  canvas.Rectangle(1, 2, 3, 4);
  EXPECT_EQ(dev.CurrentPen().Color, clRed);
  EXPECT_EQ(dev.BkMode(), TRANSPARENT);
  dev.ClearLog();
  canvas.Rectangle(5, 6, 7, 8);  // nothing changed: nothing selected again
  EXPECT_EQ(dev.Log(), std::vector<std::string>{"Rectangle(5,6,7,8)"});
  canvas.Brush()->SetColor(clYellow);
  canvas.Pen()->SetWidth(3);
  // Cleared between the setters and the draw, so the selections counted below come from Ellipse
  // itself.
  dev.ClearLog();
  canvas.Ellipse(0, 0, 10, 10);
  EXPECT_EQ(dev.Log("SelectPen").size(), 1u);
  EXPECT_EQ(dev.Log("SelectBrush").size(), 1u);
  EXPECT_EQ(dev.BkMode(), OPAQUE);
  EXPECT_EQ(dev.BkColor(), clYellow);
  // After Refresh everything is selected again.
  canvas.Refresh();
  dev.ClearLog();
  canvas.MoveTo(1, 1);
  EXPECT_EQ(dev.Log("SelectFont").size(), 1u);
  EXPECT_EQ(dev.Log("SelectPen").size(), 1u);
}

TEST(Canvas, WithoutADeviceDrawingFails) {
  TCanvas canvas;
  EXPECT_FALSE(canvas.HandleAllocated());
  EXPECT_THROW(canvas.Rectangle(0, 0, 1, 1), EInvalidOperation);
}

TEST(Canvas, TextOutMovesThePenPastTheText) {
  TRecordingDevice dev(TDeviceCaps::ForSurface(1000, 1000, 96));
  TCanvas canvas(&dev);
  canvas.Font()->SetHeight(-20);
  const int w = canvas.TextWidth("Kerf");
  EXPECT_GT(w, 20);
  EXPECT_GT(canvas.TextHeight("Kerf"), 20);  // the whole cell
  canvas.TextOut(10, 20, "Kerf");
  EXPECT_EQ(dev.Log("TextOut"), std::vector<std::string>{"TextOut(10,20,\"Kerf\")"});
  EXPECT_EQ(canvas.PenPos(), Point(10 + w, 20));
}

}  // namespace
