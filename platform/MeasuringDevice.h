// A device that draws nothing and measures text with the real fonts: the
// printer's handle outside a job, and the base of the recording device.
#pragma once

#include <string>
#include <vector>

#include "Device.h"

class TMeasuringDevice : public TDevice {
 public:
  explicit TMeasuringDevice(const TDeviceCaps& Caps);
  void SetCaps(const TDeviceCaps& Caps) { FCaps = Caps; }

  void LineTo(int X, int Y) override;
  void Rectangle(int X1, int Y1, int X2, int Y2) override;
  void Ellipse(int X1, int Y1, int X2, int Y2) override;
  void RoundRect(int X1, int Y1, int X2, int Y2, int W, int H) override;
  void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void Polyline(const std::vector<TPoint>& Points) override;
  void Polygon(const std::vector<TPoint>& Points) override;
  void PolyBezier(const std::vector<TPoint>& Points) override;
  void PolylineTo(const std::vector<TPoint>& Points) override;
  void PolyBezierTo(const std::vector<TPoint>& Points) override;
  void FillRect(const TRect& R, HBRUSH Brush) override;
  void TextOut(int X, int Y, const std::string& Text) override;
  // Measures as the painter device lays the text out; with DT_CALCRECT R
  // gets the text's right and bottom edges.
  int DrawText(const std::string& Text, TRect& R, uint32_t Flags) override;
  TSize GetTextExtentPoint32(const std::string& Text) override;
  TTextMetric GetTextMetrics() override;
  void FillPath() override;
  void StretchDIBits(int DestX, int DestY, int DestW, int DestH, int SrcX, int SrcY, int SrcW,
                     int SrcH, const TBitmap& Bitmap, uint32_t Rop) override;
  void PlayEnhMetaFile(const TMetafile& Metafile, const TRect& R) override;
};
