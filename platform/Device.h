// The drawing device: one interface for the printer, recorded pictures,
// images and the screen. Coordinates are integer device units with exclusive
// right and bottom edges; text is placed by the top-left corner of its cell;
// clip regions are in device pixels and ignore the window origin.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Gdi.h"
#include "SysBase.h"

class TBitmap;
class TMetafile;

struct TDeviceCaps {
  int LogPixelsX = 96;
  int LogPixelsY = 96;
  int PhysicalWidth = 0;
  int PhysicalHeight = 0;
  int PhysicalOffsetX = 0;
  int PhysicalOffsetY = 0;
  int HorzRes = 0;
  int VertRes = 0;

  // A surface of Width x Height pixels at Dpi with no unprintable edge.
  static TDeviceCaps ForSurface(int Width, int Height, int Dpi);
  // The reference used where no device is given: 96 per inch.
  static TDeviceCaps Screen();
  int Get(int Index) const;
  friend bool operator==(const TDeviceCaps&, const TDeviceCaps&) = default;
};

struct TTextMetric {
  int32_t tmHeight = 0;  // ascent + descent
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
};

class TDevice : public TObject {
 public:
  explicit TDevice(const TDeviceCaps& Caps);
  ~TDevice() override;

  const TDeviceCaps& Caps() const { return FCaps; }
  virtual int GetDeviceCaps(int Index) const;

  // Logical (X, Y) lands on device (0, 0). Returns the previous origin.
  virtual TPoint SetWindowOrgEx(int X, int Y);
  TPoint WindowOrg() const { return FWindowOrg; }

  // Selects a pen, brush or font; returns the one of that kind it replaces
  // (0 for the device's stock object). The device keeps its own copy of the
  // description, so the maker may delete the object afterwards.
  virtual HGDIOBJ SelectObject(HGDIOBJ Object);
  // Clip to a copy of the region's rectangle; 0 removes the clip.
  // Returns the region kind, or RGN_ERROR for an unknown region.
  virtual int SelectClipRgn(HRGN Region);
  virtual int SetBkMode(int Mode);
  virtual TColor SetTextColor(TColor Color);
  virtual TColor SetBkColor(TColor Color);

  virtual void MoveToEx(int X, int Y);
  virtual void LineTo(int X, int Y);
  virtual void Rectangle(int X1, int Y1, int X2, int Y2) = 0;
  virtual void Ellipse(int X1, int Y1, int X2, int Y2) = 0;
  virtual void RoundRect(int X1, int Y1, int X2, int Y2, int W, int H) = 0;
  // (X3, Y3) and (X4, Y4) give the start and end radials, counter-clockwise.
  virtual void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) = 0;
  virtual void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) = 0;
  virtual void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) = 0;
  virtual void Polyline(const std::vector<TPoint>& Points) = 0;
  virtual void Polygon(const std::vector<TPoint>& Points) = 0;
  virtual void PolyBezier(const std::vector<TPoint>& Points) = 0;
  // These two start at the current position and move it to the last point.
  virtual void PolylineTo(const std::vector<TPoint>& Points);
  virtual void PolyBezierTo(const std::vector<TPoint>& Points);
  virtual void FillRect(const TRect& R, HBRUSH Brush) = 0;

  virtual void TextOut(int X, int Y, const std::string& Text) = 0;
  // Returns the height of the text drawn (or measured with DT_CALCRECT,
  // which also sets R's right and bottom edges and draws nothing).
  virtual int DrawText(const std::string& Text, TRect& R, uint32_t Flags) = 0;
  virtual TSize GetTextExtentPoint32(const std::string& Text) = 0;
  virtual TTextMetric GetTextMetrics() = 0;

  // Text drawn between BeginPath and EndPath becomes a path instead of ink;
  // FillPath fills it with the selected brush and discards it.
  virtual void BeginPath();
  virtual void EndPath();
  virtual void FillPath() = 0;

  // Source rectangle of Bitmap stretched into the destination with a raster
  // operation; an unknown operation copies.
  virtual void StretchDIBits(int DestX, int DestY, int DestW, int DestH, int SrcX, int SrcY,
                             int SrcW, int SrcH, const TBitmap& Bitmap, uint32_t Rop) = 0;
  // Colours stretched into R where Mask is black; where Mask is white the
  // destination stays (an icon's clear part). By default the two raster
  // operations of the classic mask technique; Colours is black where Mask is
  // white.
  virtual void StretchMasked(const TRect& R, const TBitmap& Colours, const TBitmap& Mask);
  // The whole picture stretched into R; the device's state is unchanged after.
  virtual void PlayEnhMetaFile(const TMetafile& Metafile, const TRect& R) = 0;

  // Pages of a printing device. ResetDC takes a changed device mode between
  // pages (a sheet turned mid-job); a device that is not a printer accepts
  // and ignores all three.
  virtual int StartPage();
  virtual int EndPage();
  virtual bool ResetDC(const TDevMode& DevMode);

  // Selected state, as descriptions.
  const TLogPen& CurrentPen() const { return FPen; }
  const TLogBrush& CurrentBrush() const { return FBrush; }
  const TLogFont& CurrentFont() const { return FFont; }
  HGDIOBJ SelectedPen() const { return FPenHandle; }
  HGDIOBJ SelectedBrush() const { return FBrushHandle; }
  HGDIOBJ SelectedFont() const { return FFontHandle; }
  bool HasClip() const { return FHasClip; }
  TRect ClipRect() const { return FClip; }
  int BkMode() const { return FBkMode; }
  TColor TextColor() const { return FTextColor; }
  TColor BkColor() const { return FBkColor; }
  TPoint CurrentPosition() const { return FPos; }
  bool InPath() const { return FInPath; }

 protected:
  TDeviceCaps FCaps;
  TPoint FWindowOrg;
  TLogPen FPen;      // stock: black one-pixel pen
  TLogBrush FBrush;  // stock: white solid brush
  TLogFont FFont;
  HGDIOBJ FPenHandle = 0, FBrushHandle = 0, FFontHandle = 0;
  bool FHasClip = false;
  TRect FClip;
  int FBkMode = OPAQUE;
  TColor FTextColor = clBlack;
  TColor FBkColor = clWhite;
  TPoint FPos;
  bool FInPath = false;
};

// The screen's device, a measuring reference at 96 pixels per inch. Each
// call gives a device of its own.
std::unique_ptr<TDevice> GetDC();
