// The bitmap's canvas across the end of painting, the measuring device, and
// the screen device's ownership.
#include <gtest/gtest.h>

#include <QImage>

#include "Graphics.h"
#include "MeasuringDevice.h"
#include "PainterDevice.h"
#include "Printers.h"
#include "RecordingDevice.h"

namespace {

// Every way the bitmap ends its painting: the canvas handed out before stays
// the same object, keeps its settings and draws again.
TEST(BitmapCanvas, OutlivesTheEndOfPainting) {
  struct TCase {
    const char* Name;
    std::function<void(TBitmap&)> EndPainting;
  };
  const std::vector<TCase> cases = {
      {"Pixel", [](TBitmap& b) { (void)b.Pixel(0, 0); }},
      {"SetPixel", [](TBitmap& b) { b.SetPixel(1, 1, clBlue); }},
      {"Assign", [](TBitmap& b) {
         TBitmap other;
         other.SetSize(b.Width(), b.Height());
         b.Assign(&other);
       }},
      {"SetSize", [](TBitmap& b) { b.SetSize(b.Width() + 4, b.Height()); }},
      {"Drawn elsewhere", [](TBitmap& b) {
         TBitmap target;
         target.SetSize(8, 8);
         target.Canvas()->Draw(0, 0, &b);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bmp;
    bmp.SetSize(20, 20);
    TCanvas* canvas = bmp.Canvas();
    canvas->Pen()->SetColor(clRed);
    canvas->Brush()->SetColor(clLime);
    c.EndPainting(bmp);
    EXPECT_EQ(bmp.Canvas(), canvas);
    EXPECT_EQ(canvas->Pen()->Color(), clRed);  // freed memory under ASan before
    canvas->FillRect(Rect(10, 10, 14, 14));  // the device opens again
    EXPECT_EQ(bmp.Pixel(12, 12), clLime);
    EXPECT_EQ(bmp.Pixel(2, 18), clWhite);
  }
}

TEST(BitmapCanvas, DrawingOnABitmapWithoutSizeFails) {
  TBitmap bmp;
  EXPECT_THROW(bmp.Canvas(), EInvalidGraphic);
  bmp.SetSize(4, 4);
  TCanvas* canvas = bmp.Canvas();
  bmp.SetSize(0, 0);
  EXPECT_THROW(canvas->FillRect(Rect(0, 0, 2, 2)), EInvalidGraphic);
}

// The measuring device measures as the painter device does, for the same
// font at the same resolution.
TEST(MeasuringDevice, MeasuresAsThePainterDevice) {
  const TDeviceCaps caps = TDeviceCaps::ForSurface(3000, 3000, 600);
  QImage image(3000, 3000, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TPainterDevice painted(&painter, caps);
  TMeasuringDevice measuring(caps);
  TLogFont lf;
  lf.lfFaceName = "DejaVu Sans";
  for (int height : {-40, -100, 150}) {
    lf.lfHeight = height;
    HFONT f = CreateFontIndirect(lf);
    painted.SelectObject(f);
    measuring.SelectObject(f);
    DeleteObject(f);
    SCOPED_TRACE(height);
    for (const std::string text : {"H", "Kerfline", "Two words\nand a line"}) {
      EXPECT_EQ(measuring.GetTextExtentPoint32(text), painted.GetTextExtentPoint32(text));
      for (uint32_t flags : {DT_CALCRECT | DT_WORDBREAK, DT_CALCRECT | DT_SINGLELINE,
                             DT_SINGLELINE | DT_VCENTER, DT_WORDBREAK | DT_CENTER}) {
        TRect a{100, 100, 900, 700}, b = a;
        EXPECT_EQ(measuring.DrawText(text, a, flags), painted.DrawText(text, b, flags));
        EXPECT_EQ(a, b);
      }
    }
    const TTextMetric m = measuring.GetTextMetrics(), p = painted.GetTextMetrics();
    EXPECT_EQ(m.tmHeight, p.tmHeight);
    EXPECT_EQ(m.tmAscent, p.tmAscent);
    EXPECT_EQ(m.tmInternalLeading, p.tmInternalLeading);
    EXPECT_EQ(m.tmAveCharWidth, p.tmAveCharWidth);
  }
  painter.end();
}

// The recording device logs and measures; what it measures is the
// measuring device's answer.
TEST(MeasuringDevice, RecordingDeviceMeasuresThroughIt) {
  const TDeviceCaps caps = TDeviceCaps::ForSurface(3000, 3000, 600);
  TRecordingDevice recording(caps);
  TMeasuringDevice measuring(caps);
  TLogFont lf;
  lf.lfFaceName = "DejaVu Sans";
  lf.lfHeight = -100;
  HFONT f = CreateFontIndirect(lf);
  recording.SelectObject(f);
  measuring.SelectObject(f);
  DeleteObject(f);
  TRect a{0, 0, 500, 500}, b = a;
  EXPECT_EQ(recording.DrawText("Kerfline pattern", a, DT_CALCRECT | DT_WORDBREAK),
            measuring.DrawText("Kerfline pattern", b, DT_CALCRECT | DT_WORDBREAK));
  EXPECT_EQ(a, b);
  EXPECT_GT(a.Bottom, 100);  // two lines in 500 pixels
  EXPECT_EQ(recording.Log("DrawText").size(), 1u);
}

// Outside a job the printer's handle is a measuring device at the printer's
// resolution: it lays text out and keeps no record of what it is asked.
TEST(MeasuringDevice, PrinterHandleOutsideAJobMeasures) {
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  drivers.push_back(
      std::make_unique<TSimulatedPrinterDriver>("Simulated", TSimulatedPrinterDriver::Letter600()));
  Printer()->SetDrivers(std::move(drivers));
  struct TReset {
    ~TReset() { Printer()->SetDrivers({}); }
  } reset;
  TDevice* handle = Printer()->Handle();
  EXPECT_EQ(dynamic_cast<TRecordingDevice*>(handle), nullptr);
  EXPECT_EQ(handle->GetDeviceCaps(LOGPIXELSX), 600);
  TLogFont lf;
  lf.lfFaceName = "DejaVu Sans";
  lf.lfHeight = -100;
  HFONT f = CreateFontIndirect(lf);
  handle->SelectObject(f);
  DeleteObject(f);
  TRect r{0, 0, 500, 0};
  const int h = handle->DrawText("Kerfline pattern printer", r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(r.Bottom, h);
  EXPECT_GE(h, 2 * handle->GetTextMetrics().tmHeight);
}

TEST(ScreenDevice, GetDcHandsOutAnOwnedDevice) {
  std::unique_ptr<TDevice> a = GetDC(), b = GetDC();
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->GetDeviceCaps(LOGPIXELSY), 96);
}

}  // namespace
