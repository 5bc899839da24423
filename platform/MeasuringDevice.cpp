/*
 * Answers text measurements without painting anything. Shape, fill, text and picture output is
 * discarded, but calls that draw on from the current position still move FPos, so later ones start
 * from the right point. Text sizes come from Qt metrics built from FFont on each call, so no
 * cached metrics can go stale.
 */
#include "MeasuringDevice.h"

#include <QFontMetrics>

#include "QtBridge.h"
#include "QtText.h"

TMeasuringDevice::TMeasuringDevice(const TDeviceCaps& Caps) : TDevice(Caps) {}

void TMeasuringDevice::LineTo(int X, int Y) {
  FPos = {X, Y};
}
void TMeasuringDevice::Rectangle(int, int, int, int) {}
void TMeasuringDevice::Ellipse(int, int, int, int) {}
void TMeasuringDevice::RoundRect(int, int, int, int, int, int) {}
void TMeasuringDevice::Arc(int, int, int, int, int, int, int, int) {}
void TMeasuringDevice::Chord(int, int, int, int, int, int, int, int) {}
void TMeasuringDevice::Pie(int, int, int, int, int, int, int, int) {}
void TMeasuringDevice::Polyline(const std::vector<TPoint>&) {}
void TMeasuringDevice::Polygon(const std::vector<TPoint>&) {}
void TMeasuringDevice::PolyBezier(const std::vector<TPoint>&) {}
void TMeasuringDevice::PolylineTo(const std::vector<TPoint>& Points) {
  if (!Points.empty()) FPos = Points.back();
}
void TMeasuringDevice::PolyBezierTo(const std::vector<TPoint>& Points) {
  // Each curve takes three points, and leftovers are ignored: 7 points give index 7 - 1 - 1 = 5,
  // the end of the second curve.
  if (Points.size() >= 3) FPos = Points[Points.size() - Points.size() % 3 - 1];
}
void TMeasuringDevice::FillRect(const TRect&, HBRUSH) {}
void TMeasuringDevice::TextOut(int, int, const std::string&) {}
void TMeasuringDevice::FillPath() {
  // Filling ends an open path even with nothing painted; the qualified call bypasses overrides in
  // derived classes.
  if (FInPath) TDevice::EndPath();
}
void TMeasuringDevice::StretchDIBits(int, int, int, int, int, int, int, int, const TBitmap&,
                                     uint32_t) {}
void TMeasuringDevice::PlayEnhMetaFile(const TMetafile&, const TRect&) {}

int TMeasuringDevice::DrawText(const std::string& Text, TRect& R, uint32_t Flags) {
  const TTextBox box = MeasureDrawText(QFontMetrics(ToQFont(FFont)), Text, R, Flags);
  // The top left corner stays put: Left 10 with a bound 50 wide gives Right 60.
  if (Flags & DT_CALCRECT) {
    R.Right = R.Left + box.Bound.width();
    R.Bottom = R.Top + box.Bound.height();
    return box.Bound.height();
  }
  return box.Height;
}

TSize TMeasuringDevice::GetTextExtentPoint32(const std::string& Text) {
  const QFont font = ToQFont(FFont);
  return TextExtentOf(font, QFontMetrics(font), Text);
}

TTextMetric TMeasuringDevice::GetTextMetrics() {
  const QFont font = ToQFont(FFont);
  return TextMetricOf(font, QFontMetrics(font));
}
