// Pens, brushes, fonts, pictures and the canvas that draws them on a device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Device.h"
#include "Gdi.h"
#include "Streams.h"
#include "SysBase.h"

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

// Owns its device object, made on demand from the settings; any change of a
// setting drops it and fires OnChange.
class TGraphicsObject : public TPersistent {
 public:
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

class TPen : public TGraphicsObject {
 public:
  TPen() = default;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  ~TPen() override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);

  // The device pen: the one given with SetHandle, or one made from the settings.
  HPEN Handle();
  // Takes ownership of a pen made elsewhere (e.g. a geometric pen); it stays
  // in use until a setting changes.
  void SetHandle(HPEN Value);
  bool HasOwnHandle() const { return FGivenHandle; }

  void Assign(const TPersistent* Source) override;

 private:
  void DropHandle();
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  HPEN FHandle = 0;
  bool FGivenHandle = false;
};

class TBrush : public TGraphicsObject {
 public:
  TBrush() = default;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;
  ~TBrush() override;

  TColor Color() const { return FColor; }
  // A clear brush given a colour becomes solid.
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  HBRUSH Handle();
  TLogBrush LogBrush() const;

  void Assign(const TPersistent* Source) override;

 private:
  void DropHandle();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  HBRUSH FHandle = 0;
};

class TFont : public TGraphicsObject {
 public:
  TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  ~TFont() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  // Points, from Height at PixelsPerInch.
  int Size() const;
  void SetSize(int Value);
  // Pixels; negative is the character height without internal leading.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  uint8_t CharSet() const { return FCharSet; }
  void SetCharSet(uint8_t Value);
  // Resolution that links Size and Height; changing it keeps Height.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

  HFONT Handle();
  TLogFont LogFont() const;

  // Copies face, colour, style and character set. The own PixelsPerInch is
  // kept; a source at another resolution gives its point size.
  void Assign(const TPersistent* Source) override;

 private:
  void DropHandle();
  std::string FName = "Arial";
  int FHeight = -13;  // 10 points at 96 per inch
  TColor FColor = clBlack;
  TFontStyles FStyle = 0;
  uint8_t FCharSet = DEFAULT_CHARSET;
  int FPixelsPerInch = 96;
  HFONT FHandle = 0;
};

class TCanvas;

// The largest picture taken from a file or a stream: a header declaring more
// is damaged (or hostile), and reading it fails before anything that size
// is made.
inline constexpr int MaxPictureSide = 20000;
inline constexpr int64_t MaxPicturePixels = 100'000'000;
inline bool PictureSizeFits(int64_t Width, int64_t Height) {
  return Width >= 0 && Height >= 0 && Width <= MaxPictureSide && Height <= MaxPictureSide &&
         Width * Height <= MaxPicturePixels;
}

class TGraphic : public TPersistent {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Stretched into R on the canvas.
  virtual void Draw(TCanvas& Canvas, const TRect& R) const = 0;
  // The picture in its own file format. Loading reads exactly the picture's
  // bytes from the current position, so that other data may follow it, and
  // fails with EInvalidGraphic on bad or cut-off data, leaving the picture
  // as it was.
  virtual void SaveToStream(TStream& Stream) const = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
};

// A recorded vector picture with a size in pixels.
class TMetafile : public TGraphic {
 public:
  struct TData;
  TMetafile();
  ~TMetafile() override;
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int Value) { FWidth = Value; }
  void SetHeight(int Value) { FHeight = Value; }
  bool Empty() const override;
  // Drops the recording; the size stays.
  void Clear();
  void Draw(TCanvas& Canvas, const TRect& R) const override;
  void Assign(const TPersistent* Source) override;
  // Width, height and the length of the recording (32-bit each), then the
  // recording.
  void SaveToStream(TStream& Stream) const override;
  void LoadFromStream(TStream& Stream) override;

 private:
  friend struct TPictureAccess;
  std::unique_ptr<TData> FData;
  int FWidth = 0;
  int FHeight = 0;
};

// A 24-bit colour bitmap.
class TBitmap : public TGraphic {
 public:
  struct TData;
  TBitmap();
  ~TBitmap() override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int Value);
  void SetHeight(int Value);
  void SetSize(int AWidth, int AHeight);
  bool Empty() const override;
  TColor Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, TColor Color);
  // A canvas drawing into the bitmap at 96 pixels per inch. It lives as long
  // as the bitmap; reading pixels, resizing or drawing the bitmap elsewhere
  // only ends its painting, and the next drawing on it starts again.
  TCanvas* Canvas();
  void Draw(TCanvas& Canvas, const TRect& R) const override;
  void Assign(const TPersistent* Source) override;
  // A BMP file; its header gives its length.
  void SaveToStream(TStream& Stream) const override;
  void LoadFromStream(TStream& Stream) override;

 private:
  friend struct TPictureAccess;
  std::unique_ptr<TData> FData;
};

// A JPEG picture.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  int Width() const override;
  int Height() const override;
  bool Empty() const override;
  // Fails with EInvalidGraphic when the data is not a JPEG picture.
  void LoadFromData(const std::string& Data);
  // The picture as a 24-bit bitmap of its own size.
  void DrawInto(TBitmap& Bitmap) const;
  void Draw(TCanvas& Canvas, const TRect& R) const override;
  void Assign(const TPersistent* Source) override;
  // The JPEG data as loaded, up to and with its end marker.
  void SaveToStream(TStream& Stream) const override;
  void LoadFromStream(TStream& Stream) override;

 private:
  struct TData;
  std::unique_ptr<TData> FData;
  std::string FSource;  // the data it was loaded from, saved unchanged
};

// An icon: the first image of an icon file, drawn through its transparency
// mask.
class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;
  int Width() const override;
  int Height() const override;
  bool Empty() const override;
  // Fails with EInvalidGraphic when the data is not an icon file.
  void LoadFromData(const std::string& Data);
  void Draw(TCanvas& Canvas, const TRect& R) const override;
  void Assign(const TPersistent* Source) override;
  // The icon file as loaded; its directory gives its length.
  void SaveToStream(TStream& Stream) const override;
  void LoadFromStream(TStream& Stream) override;

 private:
  struct TData;
  std::unique_ptr<TData> FData;
};

class TCanvas : public TPersistent {
 public:
  explicit TCanvas(TDevice* Device = nullptr);
  ~TCanvas() override;

  TPen* Pen() { return &FPen; }
  TBrush* Brush() { return &FBrush; }
  TFont* Font() { return &FFont; }
  void SetPen(const TPen* Value) { FPen.Assign(Value); }
  void SetBrush(const TBrush* Value) { FBrush.Assign(Value); }
  void SetFont(const TFont* Value) { FFont.Assign(Value); }

  // The device, with the canvas's current font, pen and brush selected.
  // Fails with EInvalidOperation when the canvas has no device.
  TDevice* Handle();
  bool HandleAllocated() const { return FDevice != nullptr; }
  void SetDevice(TDevice* Device);
  // Lets go of the selected objects so that the next use selects them again.
  void Refresh();

  uint32_t CopyMode() const { return FCopyMode; }
  void SetCopyMode(uint32_t Value) { FCopyMode = Value; }
  TPoint PenPos();

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Polyline(const std::vector<TPoint>& Points);
  void Polygon(const std::vector<TPoint>& Points);
  void PolyBezier(const std::vector<TPoint>& Points);
  void FillRect(const TRect& R);
  void TextOut(int X, int Y, const std::string& Text);
  TSize TextExtent(const std::string& Text);
  int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
  int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
  void StretchDraw(const TRect& R, const TGraphic* Graphic);
  void Draw(int X, int Y, const TGraphic* Graphic);

 protected:
  // Called before the device is handed out; fails when drawing is not
  // possible (by default: when there is no device).
  virtual void CheckDevice();

 private:
  TDevice* FDevice;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  uint32_t FCopyMode = SRCCOPY;
  bool FSelected = false;
  HGDIOBJ FSelPen = 0, FSelBrush = 0, FSelFont = 0;
  TColor FSelTextColor = clBlack;
};

// Records drawing into a metafile. The reference device gives the
// resolution and text metrics (the screen when none is given). The recording
// replaces the metafile's content when the canvas is destroyed.
class TMetafileCanvas : public TCanvas {
 public:
  struct TData;
  TMetafileCanvas(TMetafile* Metafile, TDevice* ReferenceDevice);
  ~TMetafileCanvas() override;

 private:
  std::unique_ptr<TData> FData;
};
