/*
 * Checks the device that stands in for a printer by writing each call down as text, and the screen
 * device used for measuring. Tests give the recorder its capabilities, call it as drawing code
 * would, then compare the log and the state it tracks, such as position, clip and font. Regions
 * and fonts are made and deleted by the caller, while the device goes on working from what it
 * noted.
 */
#include <gtest/gtest.h>

#include "Graphics.h"
#include "RecordingDevice.h"

namespace {

TEST(RecordingDevice, LogsWhatTheEngineAsksWithIntegerArguments) {
  // The surface is the printable area; the sheet adds 150 dots on every side, hence 5100 by 6600.
  TDeviceCaps caps = TDeviceCaps::ForSurface(4800, 6300, 600);
  caps.PhysicalWidth = 5100;
  caps.PhysicalHeight = 6600;
  caps.PhysicalOffsetX = caps.PhysicalOffsetY = 150;
  TRecordingDevice dev(caps);
  EXPECT_EQ(dev.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(dev.GetDeviceCaps(PHYSICALWIDTH), 5100);
  EXPECT_EQ(dev.GetDeviceCaps(HORZRES), 4800);
  EXPECT_EQ(dev.GetDeviceCaps(PHYSICALOFFSETY), 150);
  // An index the device does not know answers 0.
  EXPECT_EQ(dev.GetDeviceCaps(12345), 0);

  dev.SetWindowOrgEx(150, 150);
  HRGN r = CreateRectRgn(322, 322, 6128, 4628);
  dev.SelectClipRgn(r);
  DeleteObject(r);
  dev.MoveToEx(1, 2);
  dev.LineTo(3, 4);
  dev.PolylineTo({{5, 6}, {7, 8}});
  dev.Pie(0, 0, 10, 10, 10, 5, 5, 0);
  TBitmap bmp;
  bmp.SetSize(4, 3);
  dev.StretchDIBits(0, 0, 40, 30, 0, 0, 4, 3, bmp, 0x12345);
  TMetafile mf;
  mf.SetWidth(6600);
  mf.SetHeight(5100);
  // The log shows the target rectangle followed by the metafile's own width and height.
  dev.PlayEnhMetaFile(mf, Rect(0, 0, 3300, 2550));
  dev.SelectClipRgn(0);
  EXPECT_EQ(dev.Log(), (std::vector<std::string>{
                           "SetWindowOrgEx(150,150)",
                           "SelectClipRgn(322,322,6128,4628)",
                           "MoveToEx(1,2)",
                           "LineTo(3,4)",
                           "PolylineTo(5,6,7,8)",
                           "Pie(0,0,10,10,10,5,5,0)",
                           "StretchDIBits(0,0,40,30,0,0,4,3,13369376)",  // SRCCOPY
                           "PlayEnhMetaFile(0,0,3300,2550,6600,5100)",
                           "SelectClipRgn()",
                       }));
  // The last point of PolylineTo is where the position stays; the pie and the pictures after it do
  // not move it.
  EXPECT_EQ(dev.CurrentPosition(), Point(7, 8));
  EXPECT_EQ(dev.WindowOrg(), Point(150, 150));
  EXPECT_FALSE(dev.HasClip());
}

TEST(RecordingDevice, SelectingAFontReturnsThePreviousOne) {
  TRecordingDevice dev(TDeviceCaps::ForSurface(100, 100, 600));
  TLogFont lf;
  lf.lfFaceName = "Arial";
  lf.lfHeight = -100;
  lf.lfEscapement = lf.lfOrientation = 450;
  // Two handles from the same description, so the checks below tell them apart by handle and not
  // by looks.
  HFONT first = CreateFontIndirect(lf);
  HFONT second = CreateFontIndirect(lf);
  EXPECT_EQ(dev.SelectObject(first), 0u);
  EXPECT_EQ(dev.SelectObject(second), first);
  EXPECT_EQ(dev.SelectedFont(), second);
  EXPECT_EQ(dev.Log("SelectFont").back(), "SelectFont(-100,450,450,400,0,0,\"Arial\")");
  DeleteObject(first);
  DeleteObject(second);
  EXPECT_EQ(dev.CurrentFont().lfEscapement, 450);  // the device keeps its copy
  // Both handles are deleted by now, so measuring has to rely on the device's own copy of the
  // font.
  EXPECT_GT(dev.GetTextExtentPoint32("Kerfline").cx, 100);
}

}  // namespace

namespace {

TEST(RecordingDevice, ResetDcTurnsTheSheetBetweenPages) {
  TDeviceCaps caps = TDeviceCaps::ForSurface(4800, 6300, 600);
  caps.PhysicalWidth = 5100;
  caps.PhysicalHeight = 6600;
  // The two offsets differ so that their exchange shows: after the turn the horizontal offset is
  // the former vertical one, 160.
  caps.PhysicalOffsetX = 150;
  caps.PhysicalOffsetY = 160;
  TRecordingDevice dev(caps);
  TDevMode dm;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dev.EndPage();
  // The turn falls between EndPage and StartPage, since a page already started cannot change its
  // orientation.
  dev.ResetDC(dm);
  dev.StartPage();
  EXPECT_EQ(dev.Log(), (std::vector<std::string>{"EndPage()", "ResetDC(2)", "StartPage()"}));
  EXPECT_EQ(dev.GetDeviceCaps(PHYSICALWIDTH), 6600);
  EXPECT_EQ(dev.GetDeviceCaps(VERTRES), 4800);
  EXPECT_EQ(dev.GetDeviceCaps(PHYSICALOFFSETX), 160);
  dev.ResetDC(dm);  // already landscape: unchanged
  EXPECT_EQ(dev.GetDeviceCaps(PHYSICALWIDTH), 6600);
}

TEST(ScreenDevice, MeasuresAtNinetySixPerInch) {
  const std::unique_ptr<TDevice> screen = GetDC();
  EXPECT_EQ(screen->GetDeviceCaps(LOGPIXELSX), 96);
  TLogFont lf;
  lf.lfFaceName = "DejaVu Sans";
  // A negative height asks for the size of the characters without internal leading, so the full
  // line height may exceed 20 but not fall below it.
  lf.lfHeight = -20;
  HFONT f = CreateFontIndirect(lf);
  screen->SelectObject(f);
  const TTextMetric tm = screen->GetTextMetrics();
  EXPECT_GE(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(screen->GetTextExtentPoint32("Kerf").cy, tm.tmHeight);
  DeleteObject(f);
}

}  // namespace
