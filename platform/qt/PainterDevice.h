// The device on a QPainter: images, recorded pictures, printers and widgets.
#pragma once

#include <QPainter>
#include <QPainterPath>

#include "Device.h"

class TPainterDevice : public TDevice {
 public:
  // The painter must be active and outlive the device.
  TPainterDevice(QPainter* Painter, const TDeviceCaps& Caps);
  ~TPainterDevice() override;

  QPainter* Painter() const { return FPainter; }
  // Where device (0, 0) lies on the painter's surface: a printer's printable
  // area starts inside the sheet.
  void SetDeviceOffset(int X, int Y);
  // Puts the device's origin and clip on the painter again (after the
  // painter moved to a new page).
  void Reapply();
  // Puts the painter's clip and transform back as the device left them found.
  void Finish();

  TPoint SetWindowOrgEx(int X, int Y) override;
  int SelectClipRgn(HRGN Region) override;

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
  void FillRect(const TRect& R, HBRUSH Brush) override;

  void TextOut(int X, int Y, const std::string& Text) override;
  int DrawText(const std::string& Text, TRect& R, uint32_t Flags) override;
  TSize GetTextExtentPoint32(const std::string& Text) override;
  TTextMetric GetTextMetrics() override;

  void BeginPath() override;
  void FillPath() override;

  void StretchDIBits(int DestX, int DestY, int DestW, int DestH, int SrcX, int SrcY, int SrcW,
                     int SrcH, const TBitmap& Bitmap, uint32_t Rop) override;
  // Drawn as an image with transparency, which vector devices keep too.
  void StretchMasked(const TRect& R, const TBitmap& Colours, const TBitmap& Mask) override;
  void PlayEnhMetaFile(const TMetafile& Metafile, const TRect& R) override;

 private:
  enum TArcKind { akArc, akChord, akPie };
  void ApplyTransform();
  void ApplyClip();
  QPen MakePen() const;
  QBrush MakeBrush(const TLogBrush& Brush) const;
  QFont MakeFont() const;
  void StrokeAndFill(const QPainterPath& Path, bool Fill);
  // A closed outline of horizontal and vertical runs in a solid one-pixel
  // pen covers exactly the pixels of its runs: filled spans give the
  // stroker's pixels at a fraction of its cost. False when it does not apply.
  bool FillClosedOutline(const std::vector<TPoint>& Points);
  void DrawArcKind(TArcKind Kind, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);

  QPainter* FPainter;
  TPoint FDeviceOffset;
  int FClipSaves = 0;  // painter.save() levels opened for the clip
  QPainterPath FPath;
};
