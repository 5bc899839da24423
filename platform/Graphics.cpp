/*
 * Turns drawing tools, pictures and canvases into calls on a TDevice, with Qt doing the painting
 * and decoding. Pens, brushes and fonts hold plain properties and make a handle when first asked;
 * changing a property that the handle describes drops it. TCanvas::Handle brings the device up to
 * date with the three tools, which is why the drawing methods reach the device through it. Bitmaps
 * and metafile canvases put a TPainterDevice over a QPainter of their own, and take the two down
 * again in a fixed order before the image is replaced or the recording is handed over.
 */
#include "Graphics.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "PainterDevice.h"
#include "QtBridge.h"

// ---- Qt conversions ------------------------------------------------------------

QColor ToQColor(TColor Color) {
  // Reads the channels straight from the value; a caller whose colour may be symbolic passes it
  // through ColorToRGB first, as SetPixel does.
  return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

TColor FromQColor(const QColor& Color) {
  return RGB(Color.red(), Color.green(), Color.blue());
}

QString ToQString(const std::string& Text) {
  return QString::fromStdString(Text);
}
std::string FromQString(const QString& Text) {
  return Text.toStdString();
}

QFont ToQFont(const TLogFont& Font) {
  QFont f(ToQString(Font.lfFaceName));
  if (Font.lfHeight < 0) {
    f.setPixelSize(-Font.lfHeight);
  } else if (Font.lfHeight > 0) {
    // A positive height is the whole cell: find the em size that fills it.
    QFont probe(f);
    // Measuring at 1000 pixels gives the ratio of cell to em with little rounding error. If ascent
    // plus descent come to 1200 there, a height of 24 gives 24 * 1000 / 1200 = 20 pixels. The
    // result is held to at least 1 because Qt refuses a pixel size of 0.
    probe.setPixelSize(1000);
    const QFontMetricsF fm(probe);
    const qreal cell = fm.ascent() + fm.descent();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(Font.lfHeight * 1000.0 / cell))));
  } else {
    f.setPixelSize(16);
  }
  // Zero or less counts as no weight given and becomes normal; the rest is held to the 1 to 1000
  // that QFont accepts.
  const int weight = Font.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(Font.lfWeight, 1, 1000);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(Font.lfItalic != 0);
  f.setUnderline(Font.lfUnderline != 0);
  f.setStrikeOut(Font.lfStrikeOut != 0);
  return f;
}

// ---- Graphics objects ---------------------------------------------------------

void TGraphicsObject::Changed() {
  // The setters call this last, so a listener already sees the new value and a dropped handle.
  if (OnChange) OnChange(this);
}

TPen::~TPen() {
  DropHandle();
}

void TPen::DropHandle() {
  // The pen owns a handle given through SetHandle just as it owns one it made, so both are deleted
  // here.
  if (FHandle) DeleteObject(FHandle);
  FHandle = 0;
  FGivenHandle = false;
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  DropHandle();
  Changed();
}

void TPen::SetWidth(int Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  DropHandle();
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  DropHandle();
  Changed();
}

HPEN TPen::Handle() {
  if (!FHandle) {
    // Indexed by TPenStyle, so the order has to follow that enumeration.
    static const uint32_t styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                      PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    // A negative width would turn into a huge unsigned one; held to 0 it gives the one-pixel pen.
    FHandle =
        CreatePen(styles[FStyle], static_cast<uint32_t>(std::max(FWidth, 0)), ColorToRGB(FColor));
  }
  return FHandle;
}

void TPen::SetHandle(HPEN Value) {
  if (Value == FHandle) return;
  DropHandle();
  // Colour, width and style keep their earlier values and do not describe the given pen. Setting
  // one of them to a different value deletes this handle, and the next Handle call builds a pen
  // from the properties again.
  FHandle = Value;
  FGivenHandle = Value != 0;
  Changed();
}

void TPen::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TPen*>(Source);
  if (!src) return TPersistent::Assign(Source);
  if (src == this) return;
  // Worked out before DropHandle, which clears FGivenHandle. Losing a given pen counts as a change
  // even when the three properties are equal.
  const bool differs = src->FColor != FColor || src->FWidth != FWidth || src->FStyle != FStyle ||
                       src->FGivenHandle || FGivenHandle;
  DropHandle();
  FColor = src->FColor;
  FWidth = src->FWidth;
  FStyle = src->FStyle;
  if (src->FGivenHandle) {
    // A pen made elsewhere is copied as a pen of its own.
    if (auto lp = GetPenObject(src->FHandle))
      SetHandle(ExtCreatePen(lp->Style, lp->Width, {BS_SOLID, lp->Color, 0}));
    return;
  }
  if (differs) Changed();
}

TBrush::~TBrush() {
  DropHandle();
}

void TBrush::DropHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = 0;
}

void TBrush::SetColor(TColor Value) {
  // Colouring a clear brush also makes it solid, so an equal colour ends the call early only when
  // the brush is not clear. A clear white brush set to white still becomes a solid white one.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  DropHandle();
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  DropHandle();
  Changed();
}

TLogBrush TBrush::LogBrush() const {
  TLogBrush b;
  b.lbColor = ColorToRGB(FColor);
  switch (FStyle) {
    case bsSolid:
      b.lbStyle = BS_SOLID;
      break;
    case bsClear:
      b.lbStyle = BS_NULL;
      break;
    default:
      b.lbStyle = BS_HATCHED;
      // The hatch number is the distance from bsHorizontal, which itself gives 0 (HS_HORIZONTAL).
      // The styles after it must stay in the order of the HS_ constants.
      b.lbHatch = static_cast<int32_t>(FStyle) - static_cast<int32_t>(bsHorizontal);
  }
  return b;
}

HBRUSH TBrush::Handle() {
  if (!FHandle) FHandle = CreateBrushIndirect(LogBrush());
  return FHandle;
}

void TBrush::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TBrush*>(Source);
  if (!src) return TPersistent::Assign(Source);
  if (src == this || (src->FColor == FColor && src->FStyle == FStyle)) return;
  FColor = src->FColor;
  FStyle = src->FStyle;
  DropHandle();
  Changed();
}

TFont::TFont() = default;
TFont::~TFont() {
  DropHandle();
}

void TFont::DropHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = 0;
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  DropHandle();
  Changed();
}

int TFont::Size() const {
  // There are 72 points to the inch and the sign is turned round: at 96 pixels per inch a height
  // of -16 is size 12. A positive height, which means the whole cell, therefore reads as a
  // negative size.
  return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int Value) {
  SetHeight(-MulDiv(Value, FPixelsPerInch, 72));
}

void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  DropHandle();
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // The handle stays, because TLogFont holds no colour; TCanvas::Handle compares and sends the
  // text colour by itself.
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  DropHandle();
  Changed();
}

void TFont::SetCharSet(uint8_t Value) {
  if (Value == FCharSet) return;
  FCharSet = Value;
  DropHandle();
  Changed();
}

TLogFont TFont::LogFont() const {
  TLogFont lf;
  lf.lfHeight = FHeight;
  lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (FStyle & fsItalic) ? 1 : 0;
  lf.lfUnderline = (FStyle & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (FStyle & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = FCharSet;
  lf.lfFaceName = FName;
  return lf;
}

HFONT TFont::Handle() {
  if (!FHandle) FHandle = CreateFontIndirect(LogFont());
  return FHandle;
}

void TFont::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TFont*>(Source);
  if (!src) return TPersistent::Assign(Source);
  if (src == this) return;
  FName = src->FName;
  // The target keeps its own pixels per inch, so between different resolutions the point size is
  // carried over, not the height: -16 at 96 is size 12 and becomes -32 at 192.
  FHeight = src->FPixelsPerInch != FPixelsPerInch ? -MulDiv(src->Size(), FPixelsPerInch, 72)
                                                  : src->FHeight;
  FColor = src->FColor;
  FStyle = src->FStyle;
  FCharSet = src->FCharSet;
  DropHandle();
  // Reported even when nothing differs, unlike the pen's and the brush's Assign.
  Changed();
}

// ---- Pictures -----------------------------------------------------------------

TMetafile::TMetafile() : FData(std::make_unique<TData>()) {}
TMetafile::~TMetafile() = default;

bool TMetafile::Empty() const {
  // Tells whether a recording was stored, not whether it holds any drawing: a canvas made and
  // destroyed without a single call leaves the metafile not empty.
  return !FData->Recorded;
}

void TMetafile::Clear() {
  // Width and height are kept, so a new TMetafileCanvas records at the same size.
  FData->Picture = QPicture();
  FData->List.reset();
  FData->PictureMade = false;
  FData->Recorded = false;
}

void TMetafile::Draw(TCanvas& Canvas, const TRect& R) const {
  Canvas.Handle()->PlayEnhMetaFile(*this, R);
}

void TMetafile::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TMetafile*>(Source);
  if (!src) return TPersistent::Assign(Source);
  if (src == this) return;
  FData->Picture = src->FData->Picture;
  FData->List = src->FData->List;
  FData->PictureMade = src->FData->PictureMade;
  FData->Recorded = src->FData->Recorded;
  FWidth = src->FWidth;
  FHeight = src->FHeight;
}

namespace {
// The bitmap's canvas: it opens painting again when it is drawn on after the
// bitmap ended it.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap::TData* Owner) : FOwner(Owner) {}

 protected:
  void CheckDevice() override {
    // EndPaint leaves the canvas alive but without a device, so a pointer kept from
    // TBitmap::Canvas can be drawn on again. This has to come before the inherited check, which
    // throws when there is no device.
    if (!HandleAllocated()) FOwner->BeginPaint();
    TCanvas::CheckDevice();
  }

 private:
  // Not owned: the TData owns this canvas and so outlives it.
  TBitmap::TData* FOwner;
};
}  // namespace

void TBitmap::TData::BeginPaint() {
  // Painting already under way is left as it is, so repeated calls of TBitmap::Canvas do not reset
  // the device.
  if (Painter) return;
  // QPainter cannot begin on an image without pixels, so the bitmap needs a size before its canvas
  // is asked for.
  if (Image.width() == 0 || Image.height() == 0) throw EInvalidGraphic(PlatformMessages::BitmapHasNoSize);
  Painter = std::make_unique<QPainter>(&Image);
  Device = std::make_unique<TPainterDevice>(
      Painter.get(), TDeviceCaps::ForSurface(Image.width(), Image.height(), 96));
  // Made once and then reused, so its pen, brush and font carry over from one round of painting to
  // the next.
  if (!Canvas) Canvas = std::make_unique<TBitmapCanvas>(this);
  Canvas->SetDevice(Device.get());
}

void TBitmap::TData::EndPaint() {
  // Taken down from the outside in: the canvas lets go of the device and the device goes before
  // the painter it draws with. The painter must have ended before Image is replaced or destroyed.
  if (Canvas) Canvas->SetDevice(nullptr);
  Device.reset();
  if (Painter) Painter->end();
  Painter.reset();
}

TBitmap::TBitmap() : FData(std::make_unique<TData>()) {}
TBitmap::~TBitmap() {
  // Ends painting while the image still exists, whatever the order in which TData's members are
  // destroyed.
  FData->EndPaint();
}

int TBitmap::Width() const {
  return FData->Image.width();
}
int TBitmap::Height() const {
  return FData->Image.height();
}
void TBitmap::SetWidth(int Value) {
  SetSize(Value, Height());
}
void TBitmap::SetHeight(int Value) {
  SetSize(Width(), Value);
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  if (AWidth == Width() && AHeight == Height()) return;
  FData->EndPaint();
  // The old pixels keep their place at the top left and new area is white: a 10 by 10 bitmap
  // widened to 20 has its picture in the left half. A negative side counts as 0.
  QImage img(std::max(0, AWidth), std::max(0, AHeight), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.drawImage(0, 0, FData->Image);
  p.end();
  FData->Image = img;
}

bool TBitmap::Empty() const {
  return Width() == 0 || Height() == 0;
}

TColor TBitmap::Pixel(int X, int Y) const {
  const QImage& img = FData->Pixels();
  // A point outside the bitmap reads as clNone; SetPixel ignores such a point.
  if (!img.valid(X, Y)) return clNone;
  return FromQColor(img.pixelColor(X, Y));
}

void TBitmap::SetPixel(int X, int Y, TColor Color) {
  QImage& img = FData->Pixels();
  if (img.valid(X, Y)) img.setPixelColor(X, Y, ToQColor(ColorToRGB(Color)));
}

TCanvas* TBitmap::Canvas() {
  FData->BeginPaint();
  return FData->Canvas.get();
}

void TBitmap::Draw(TCanvas& Canvas, const TRect& R) const {
  Canvas.Handle()->StretchDIBits(R.Left, R.Top, R.Width(), R.Height(), 0, 0, Width(), Height(),
                                 *this, Canvas.CopyMode());
}

void TBitmap::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TBitmap*>(Source);
  if (!src) return TPersistent::Assign(Source);
  if (src == this) return;
  // Duplicates the pixels at once instead of sharing them, so later painting on the source cannot
  // show here.
  const QImage pixels = src->FData->Pixels().copy();
  FData->EndPaint();
  FData->Image = pixels;
}

struct TJPEGImage::TData {
  QImage Image;
};

TJPEGImage::TJPEGImage() : FData(std::make_unique<TData>()) {}
TJPEGImage::~TJPEGImage() = default;
int TJPEGImage::Width() const {
  return FData->Image.width();
}
int TJPEGImage::Height() const {
  return FData->Image.height();
}
bool TJPEGImage::Empty() const {
  return FData->Image.isNull();
}

void TJPEGImage::LoadFromData(const std::string& Data) {
  // Copies nothing: the array points into Data, which outlasts the buffer and reader because they
  // end with this call.
  QByteArray bytes = QByteArray::fromRawData(Data.data(), static_cast<qsizetype>(Data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "JPEG");
  // Keeps the reader from choosing a decoder by the content in place of the format named above.
  reader.setDecideFormatFromContent(false);
  // The header's size first: a hostile one asks for gigabytes.
  const QSize declared = reader.size();
  // A header that cannot be read gives an invalid size and passes this test; the decoded image is
  // measured again below.
  if (declared.isValid() && !PictureSizeFits(declared.width(), declared.height()))
    throw EInvalidGraphic(PlatformMessages::JpegError);
  QImage img = reader.read();
  if (img.isNull() || !PictureSizeFits(img.width(), img.height()))
    throw EInvalidGraphic(PlatformMessages::JpegError);
  // Reached only after both checks, so a failed load leaves the earlier picture and its FSource in
  // place, still matching each other.
  FData->Image = img.convertToFormat(QImage::Format_RGB32);
  FSource = Data;
}

void TJPEGImage::DrawInto(TBitmap& Bitmap) const {
  Bitmap.SetSize(Width(), Height());
  QImage& pixels = TPictureAccess::Pixels(Bitmap);
  QPainter p(&pixels);
  p.drawImage(0, 0, FData->Image);
}

void TJPEGImage::Draw(TCanvas& Canvas, const TRect& R) const {
  // A bitmap that shares the decoded pixels: drawing copies none of them.
  TBitmap bmp;
  TPictureAccess::Pixels(bmp) = FData->Image;
  bmp.Draw(Canvas, R);
}

void TJPEGImage::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TJPEGImage*>(Source);
  if (!src) return TPersistent::Assign(Source);
  FData->Image = src->FData->Image;
  FSource = src->FSource;
}

// ---- Canvas -------------------------------------------------------------------

TCanvas::TCanvas(TDevice* Device) : FDevice(Device) {}
TCanvas::~TCanvas() = default;

void TCanvas::SetDevice(TDevice* Device) {
  // The device is not owned; whoever supplies it sets nullptr here before destroying it, as
  // EndPaint does.
  FDevice = Device;
  // The remembered handles were selected on the previous device, so the next Handle call must
  // select everything again.
  FSelected = false;
}

void TCanvas::Refresh() {
  FSelected = false;
}

void TCanvas::CheckDevice() {
  if (!FDevice) throw EInvalidOperation(PlatformMessages::CanvasNoDrawing);
}

TDevice* TCanvas::Handle() {
  CheckDevice();
  // A changed property has dropped its handle, and Add does not give out a freed number again
  // until its counter wraps, so comparing numbers is enough to notice the change. After SetDevice
  // or Refresh, FSelected is false and everything is sent regardless.
  const HFONT font = FFont.Handle();
  const HPEN pen = FPen.Handle();
  const HBRUSH brush = FBrush.Handle();
  if (!FSelected || font != FSelFont) {
    FDevice->SelectObject(font);
    FSelFont = font;
  }
  const TColor textColor = ColorToRGB(FFont.Color());
  if (!FSelected || textColor != FSelTextColor) {
    FDevice->SetTextColor(textColor);
    FSelTextColor = textColor;
  }
  if (!FSelected || pen != FSelPen) {
    FDevice->SelectObject(pen);
    FSelPen = pen;
  }
  if (!FSelected || brush != FSelBrush) {
    FDevice->SelectObject(brush);
    FSelBrush = brush;
    // Text gets the brush colour behind it only on a solid brush.
    if (FBrush.Style() == bsSolid) {
      FDevice->SetBkColor(ColorToRGB(FBrush.Color()));
      FDevice->SetBkMode(OPAQUE);
    } else {
      FDevice->SetBkMode(TRANSPARENT);
    }
  }
  FSelected = true;
  return FDevice;
}

TPoint TCanvas::PenPos() {
  return Handle()->CurrentPosition();
}

void TCanvas::MoveTo(int X, int Y) {
  Handle()->MoveToEx(X, Y);
}
void TCanvas::LineTo(int X, int Y) {
  Handle()->LineTo(X, Y);
}
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  Handle()->Rectangle(X1, Y1, X2, Y2);
}
void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  Handle()->Ellipse(X1, Y1, X2, Y2);
}
void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  Handle()->RoundRect(X1, Y1, X2, Y2, X3, Y3);
}
void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  Handle()->Polyline(Points);
}
void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  Handle()->Polygon(Points);
}
void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  Handle()->PolyBezier(Points);
}

void TCanvas::FillRect(const TRect& R) {
  TDevice* d = Handle();
  // Handle has just made or confirmed this brush, so the call returns the handle already selected.
  d->FillRect(R, FBrush.Handle());
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  TDevice* d = Handle();
  d->TextOut(X, Y, Text);
  // Leaves the pen at the right end of the text, where the next piece can start: text 30 wide put
  // out at X = 10 leaves it at 40, with Y unchanged.
  d->MoveToEx(X + d->GetTextExtentPoint32(Text).cx, Y);
}

TSize TCanvas::TextExtent(const std::string& Text) {
  return Handle()->GetTextExtentPoint32(Text);
}

void TCanvas::StretchDraw(const TRect& R, const TGraphic* Graphic) {
  if (Graphic && !Graphic->Empty()) Graphic->Draw(*this, R);
}

void TCanvas::Draw(int X, int Y, const TGraphic* Graphic) {
  // The picture keeps its own size: one of 40 by 20 drawn at 5, 10 fills the rectangle 5, 10, 45,
  // 30.
  if (Graphic) StretchDraw({X, Y, X + Graphic->Width(), Y + Graphic->Height()}, Graphic);
}

// ---- Metafile canvas ----------------------------------------------------------

struct TMetafileCanvas::TData {
  TMetafile* Metafile = nullptr;
  // Members are destroyed in reverse order, so the surface has to stand before the painter that
  // draws on it, and the painter before the device that uses it.
  TDrawingListDevice Surface;
  QPainter Painter;
  std::unique_ptr<TPainterDevice> Device;
};

TMetafileCanvas::TMetafileCanvas(TMetafile* Metafile, TDevice* ReferenceDevice)
    : FData(std::make_unique<TData>()) {
  // Not owned: the metafile must outlive this canvas, whose destructor writes to it.
  FData->Metafile = Metafile;
  TDeviceCaps caps = ReferenceDevice ? ReferenceDevice->Caps() : TDeviceCaps::Screen();
  // A recording starts at the picture's own corner, so the reference device's page offset must not
  // shift it.
  caps.PhysicalOffsetX = caps.PhysicalOffsetY = 0;
  // A metafile with a size is recorded as a page of that size. If either side is 0, the extents of
  // the reference device or the screen stay.
  if (Metafile->Width() > 0 && Metafile->Height() > 0) {
    caps.PhysicalWidth = caps.HorzRes = Metafile->Width();
    caps.PhysicalHeight = caps.VertRes = Metafile->Height();
  }
  FData->Painter.begin(&FData->Surface);
  FData->Device = std::make_unique<TPainterDevice>(&FData->Painter, caps);
  SetDevice(FData->Device.get());
}

TMetafileCanvas::~TMetafileCanvas() {
  // The metafile receives the recording only here, so the canvas has to be destroyed before the
  // metafile is drawn or copied. The painter ends before Take, so that the surface is no longer
  // being painted on when it gives up its list.
  SetDevice(nullptr);
  FData->Device.reset();
  FData->Painter.end();
  auto& data = TPictureAccess::Data(*FData->Metafile);
  // The new recording replaces the old one whole: the earlier picture and its PictureMade mark go
  // together, so neither is taken for the new list.
  data.Picture = QPicture();
  data.List = FData->Surface.Take();
  data.PictureMade = false;
  data.Recorded = true;
}
