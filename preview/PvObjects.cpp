/*
 * Draws, prints, saves and loads the objects on a preview's pages. Coordinates are kept as whole
 * hundredths of a millimetre and converted only on use: to pixels at a given dpi in Draw, to
 * inches in Print. Both set the clip and the drawing tools they need before drawing. In the stream
 * an object is a kind number followed by a chain of blocks, the base class's first and then one
 * for each derived class that has data to add. Reading follows the same chain, with the version
 * deciding which later fields are expected, so the save and load methods of a class must change
 * together.
 */
#include "PvObjects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

#include "PvPrinter.h"

namespace {

// For example, 2.32 held as a double is slightly below 2.32L and would fail a plain comparison;
// the margin lets it pass.
bool AtLeast(Extended Version, Extended Wanted) {
  // Callers may pass the version as a double: allow for its rounding.
  return Version + 1e-9L >= Wanted;
}

// Keeps the low 32 bits, so a sum past the range wraps round instead of overflowing a signed
// integer: 2147483647 + 1 gives -2147483648.
int32_t Wrap(int64_t Value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Value)));
}

// Tenths of a degree for a font's escapement; a value that is no angle
// stays unrotated.
int32_t Tenths(Extended Angle) {
  if (!std::isfinite(Angle)) return 0;
  // The remainder is taken before the cast, so even a huge angle fits the result. The sign stays:
  // 405 gives 450, and -90 gives -900.
  return static_cast<int32_t>(Round(std::fmod(Angle, 360.0L) * 10));
}

// Deletes a region on every path.
struct TGdiHolder {
  // Despite the type it also holds the font made for rotated text. Keep the holder a local that is
  // not copied, since two holders of one handle would both delete it.
  HRGN Handle;
  ~TGdiHolder() { DeleteObject(Handle); }
};

// The check comes before the cast, so a byte from a stream cannot become an enum value outside the
// known alignments.
TAlignment AlignmentOf(uint8_t Value) {
  return Value <= taCenter ? static_cast<TAlignment>(Value) : taLeftJustify;
}

}  // namespace

// ---- TPvBaseObject ---------------------------------------------------------------

bool TPvBaseObject::SameClass(const TPersistent* Source) const {
  // Compares the exact run-time classes: a base or derived class does not match, and a null source
  // gives false without being dereferenced.
  return Source && typeid(*Source) == typeid(*this);
}

// ClipToRect and ClipRect are not copied, so the target keeps its own clip. Fields of derived
// classes are left to their overrides.
void TPvBaseObject::Assign(const TPersistent* Source) {
  if (!SameClass(Source)) return TPersistent::Assign(Source);
  auto* src = static_cast<const TPvBaseObject*>(Source);
  Kind = src->Kind;
  X = src->X;
  Y = src->Y;
  X2 = src->X2;
  Y2 = src->Y2;
  Printable = src->Printable;
  Brush = src->Brush;
  Font = src->Font;
  Pen = src->Pen;
}

// Takes inches. Each distance is rounded once and both corners move by the same whole number, so
// the size does not drift: 1 inch adds 2540 to X and X2 alike. The clip rectangle does not move.
void TPvBaseObject::Offset(Extended DX, Extended DY) {
  const int64_t dx = Round(ConvertUnits(DX, pvInches, pvHundredthsMm));
  const int64_t dy = Round(ConvertUnits(DY, pvInches, pvHundredthsMm));
  X = Wrap(X + dx);
  X2 = Wrap(X2 + dx);
  Y = Wrap(Y + dy);
  Y2 = Wrap(Y2 + dy);
}

// The kind goes out as four bytes ahead of the blocks. LoadFromStream does not read it back, so
// the stream must already stand behind it when loading starts.
void TPvBaseObject::SaveToStream(TStream& Stream) {
  TPvExtStream kind;
  kind.WriteInteger(Kind);
  Stream.WriteBuffer(kind.Memory(), 4);
  SaveBlocks(Stream);
}

// Everything is read into a second object, which is taken over only after the last block. If
// reading throws, this object is unchanged, though the stream may have moved on.
void TPvBaseObject::LoadFromStream(TStream& Stream, Extended Version) {
  std::unique_ptr<TPvBaseObject> fresh = Duplicate();
  fresh->LoadBlocks(Stream, Version);
  TakeOver(*fresh);
}

void TPvBaseObject::SaveBlocks(TStream& Stream) {
  TPvExtStream block;
  block.WriteInteger(X);
  block.WriteInteger(Y);
  block.WriteBoolean(Printable);
  block.WriteBoolean(ClipToRect);
  // The rectangle is written only when the flag before it is set; the reader relies on that flag
  // to know whether one follows.
  if (ClipToRect) block.WriteRect(ClipRect);
  block.WriteBlock(Stream);
}

void TPvBaseObject::LoadBlocks(TStream& Stream, Extended Version) {
  TPvExtStream block;
  block.ReadBlock(Stream);
  X = block.ReadInteger();
  Y = block.ReadInteger();
  // For a version below 2.6 only the position is read here, and the printing flag and clip keep
  // the values the object already had.
  if (AtLeast(Version, 2.6L)) {
    Printable = block.ReadBoolean();
    ClipToRect = block.ReadBoolean();
    if (ClipToRect) ClipRect = block.ReadRect();
  }
}

// There are 2540 hundredths of a millimetre in an inch, so a value of 1270 gives 0.5.
Extended TPvBaseObject::Inches(int32_t Value) {
  return ConvertUnits(Value, pvHundredthsMm, pvInches);
}

// For example, 1270 at 600 dpi gives 300. Each coordinate is rounded by itself from the page
// origin, so two objects sharing an edge get the same pixel for it.
int32_t TPvBaseObject::Pixels(int32_t Value, int Dpi) {
  return static_cast<int32_t>(Round(Inches(Value) * Dpi));
}

// The corners are not sorted: an object whose X2 lies left of X gives a rectangle with Right below
// Left.
TRect TPvBaseObject::BoxPixels(int Dpi) const {
  return {Pixels(X, Dpi), Pixels(Y, Dpi), Pixels(X2, Dpi), Pixels(Y2, Dpi)};
}

TPvFloatRect TPvBaseObject::BoxInches() const {
  return FloatRect(Inches(X), Inches(Y), Inches(X2), Inches(Y2));
}

void TPvBaseObject::SelectClip(TCanvas& Canvas, int Dpi, HRGN ClipRegion) const {
  // Without a clip of its own the object takes the caller's region as it is, which also replaces
  // whatever clip was set before.
  if (!ClipToRect) {
    Canvas.Handle()->SelectClipRgn(ClipRegion);
    return;
  }
  TGdiHolder own{CreateRectRgn(Pixels(ClipRect.Left, Dpi), Pixels(ClipRect.Top, Dpi),
                               Pixels(ClipRect.Right, Dpi), Pixels(ClipRect.Bottom, Dpi))};
  // The intersection is written into the object's own region, leaving the caller's untouched for
  // the next object. With no caller's region, the object's rectangle alone is the clip.
  if (ClipRegion) CombineRgn(own.Handle, own.Handle, ClipRegion, RGN_AND);
  Canvas.Handle()->SelectClipRgn(own.Handle);
}

void TPvBaseObject::SelectClip(TPvPrinter& Printer, HRGN ClipRegion) const {
  TDevice* device = Printer.Canvas()->Handle();
  if (!ClipToRect) {
    device->SelectClipRgn(ClipRegion);
    return;
  }
  // Despite their names these are resolutions, not distances; a printer's may differ between the
  // two directions.
  const int dx = Printer.PixelsPerInchX();
  const int dy = Printer.PixelsPerInchY();
  const TPoint o = Printer.PhysicalOffset();
  // The printer's device origin is the corner of the printable area, not of the sheet, so the
  // physical offset comes off each edge. A left edge of 2540 at 600 dpi is pixel 600; with an
  // offset of 100 it becomes 500.
  TGdiHolder own{CreateRectRgn(Pixels(ClipRect.Left, dx) - o.X, Pixels(ClipRect.Top, dy) - o.Y,
                               Pixels(ClipRect.Right, dx) - o.X,
                               Pixels(ClipRect.Bottom, dy) - o.Y)};
  if (ClipRegion) CombineRgn(own.Handle, own.Handle, ClipRegion, RGN_AND);
  device->SelectClipRgn(own.Handle);
}

// Styles outside the platform's draw as the default one.
void TPvBaseObject::ApplyBrush(TBrush* Target) const {
  Target->SetColor(Brush.Color);
  Target->SetStyle(Brush.Style <= bsDiagCross ? static_cast<TBrushStyle>(Brush.Style) : bsSolid);
}

// Neither the resolution nor the angle is set here. Draw sets the pixels per inch before calling
// this, and rotation is handled separately by the text object.
void TPvBaseObject::ApplyFont(TFont* Target) const {
  Target->SetSize(Font.Size);
  Target->SetColor(Font.Color);
  Target->SetName(Font.Name);
  Target->SetStyle(Font.Style);
}

// The platform's pens have no mix mode: Mode is kept but not applied.
void TPvBaseObject::ApplyPen(TPen* Target) const {
  // The width goes over as stored. The Draw methods that use a pen call ApplyScaledPen straight
  // afterwards; the other order would overwrite the scaled width.
  Target->SetColor(Pen.Color);
  Target->SetStyle(Pen.Style <= psInsideFrame ? static_cast<TPenStyle>(Pen.Style) : psSolid);
  Target->SetWidth(Pen.Width);
}

// ---- Text ----------------------------------------------------------------------------

TPvTextObject::TPvTextObject() {
  Kind = pvkText;
}

void TPvTextObject::Assign(const TPersistent* Source) {
  TPvBaseObject::Assign(Source);
  // The cast needs a source of exactly this class. It relies on the base call not returning
  // normally when the classes differ.
  Text = static_cast<const TPvTextObject*>(Source)->Text;
}

std::string TPvTextObject::ShownText() const {
  // Without a preview there is nothing to replace the tokens with.
  return Preview ? Preview->ReplaceCaptionTokens(Text, PageNum) : Text;
}

void TPvTextObject::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  // The resolution must be in place before the text is measured below, because the alignment
  // offset comes from that width.
  Canvas.Font()->SetPixelsPerInch(Dpi);
  ApplyFont(Canvas.Font());
  ApplyBrush(Canvas.Brush());
  SelectClip(Canvas, Dpi, ClipRegion);
  const std::string text = ShownText();
  const int32_t x = Pixels(X, Dpi);
  const int32_t y = Pixels(Y, Dpi);
  // X is the anchor, not always the left edge. With x at 600 and a text 200 wide, alignment 1
  // starts at 400 and alignment 2 at 500. An unknown alignment draws nothing, although font, brush
  // and clip have already been set.
  int32_t left = x;
  if (Alignment == 1)
    left = x - Canvas.TextWidth(text);
  else if (Alignment == 2)
    left = x - Canvas.TextWidth(text) / 2;
  else if (Alignment != 0)
    return;
  if (Font.Angle == 0) {
    Canvas.TextOut(left, y, text);
    return;
  }
  // Works on a copy of the canvas font's description. The start point was measured with the
  // unrotated font and is shifted only horizontally, whatever the angle.
  TLogFont lf = Canvas.Font()->LogFont();
  lf.lfEscapement = lf.lfOrientation = Tenths(Font.Angle);
  if (Font.Style & fsBold) lf.lfWeight = FW_EXTRABOLD;
  lf.lfItalic = (Font.Style & fsItalic) ? 1 : 0;
  lf.lfUnderline = (Font.Style & fsUnderline) ? 1 : 0;
  TGdiHolder rotated{CreateFontIndirect(lf)};
  TDevice* device = Canvas.Handle();
  // The previous font has to be selected again on both ways out, before the holder's destructor
  // deletes the rotated one; otherwise the device would be left with a deleted font selected.
  const HGDIOBJ previous = device->SelectObject(rotated.Handle);
  try {
    Canvas.TextOut(left, y, text);
  } catch (...) {
    device->SelectObject(previous);
    throw;
  }
  device->SelectObject(previous);
}

void TPvTextObject::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  // Printable is looked at only when printing; Draw shows the object either way.
  if (!Printable) return;
  SelectClip(Printer, ClipRegion);
  if (Alignment > taCenter) return;  // as in the picture: no such alignment
  TPvPrinterCanvas* c = Printer.Canvas();
  // The printer canvas does the rotating, so the angle is handed over in degrees. It is put back
  // to 0 on success and on an exception alike, or later text on this canvas would come out rotated
  // too.
  c->Angle = std::isfinite(Font.Angle) ? Font.Angle : 0;
  try {
    ApplyFont(c->Font());
    ApplyBrush(c->Brush());
    // The same text the picture shows, tokens replaced.
    c->TextOut(static_cast<TAlignment>(Alignment), ShownText(), Inches(X), Inches(Y));
  } catch (...) {
    c->Angle = 0;
    throw;
  }
  c->Angle = 0;
}

void TPvTextObject::SaveBlocks(TStream& Stream) {
  TPvBaseObject::SaveBlocks(Stream);
  TPvExtStream block;
  block.WriteBrush(Brush);
  block.WriteString(Text);
  block.WriteFont(Font);
  // Written unchecked, and read back the same way: a value that is no alignment survives a save
  // and load, and Draw and Print skip the text.
  block.WriteByte(Alignment);
  block.WriteBlock(Stream);
}

void TPvTextObject::LoadBlocks(TStream& Stream, Extended Version) {
  TPvBaseObject::LoadBlocks(Stream, Version);
  TPvExtStream block;
  block.ReadBlock(Stream);
  Brush = block.ReadBrush();
  Text = block.ReadString();
  Font = block.ReadFont();
  // Set first because versions below 2.6 have no alignment byte here; their text is left-aligned
  // whatever the object held before.
  Alignment = 0;
  if (AtLeast(Version, 2.6L)) Alignment = block.ReadByte();
}

// ---- Text box ------------------------------------------------------------------------

TPvTextBoxObject::TPvTextBoxObject() {
  Kind = pvkTextBox;
}

// A text box, a line and a picture take their clip like the other kinds, so
// that no object inherits the clip of the one drawn before it and the
// picture shows what the printer prints.
void TPvTextBoxObject::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  const uint32_t wordBreak = WordWrap ? DT_WORDBREAK : 0;
  Canvas.Font()->SetPixelsPerInch(Dpi);
  ApplyBrush(Canvas.Brush());
  ApplyFont(Canvas.Font());
  ApplyPen(Canvas.Pen());
  ApplyScaledPen(Canvas.Pen(), &Canvas);
  SelectClip(Canvas, Dpi, ClipRegion);
  TRect box = BoxPixels(Dpi);
  Canvas.Rectangle(box);
  // The brush is cleared only after the rectangle, which still needs it for its fill.
  Canvas.Brush()->SetStyle(bsClear);
  // Uses Text as stored, without the token replacement of ShownText. DT_NOPREFIX keeps an
  // ampersand an ordinary character. The flags are added rather than OR-ed, so none may appear
  // twice in the sum.
  Canvas.Handle()->DrawText(Text, box,
                            AlignmentToTextFlags(BoxAlignment) + wordBreak +
                                LayoutToTextFlags(Layout) + DT_NOPREFIX + DT_EXPANDTABS);
}

void TPvTextBoxObject::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  if (!Printable) return;
  SelectClip(Printer, ClipRegion);
  TPvPrinterCanvas* c = Printer.Canvas();
  ApplyBrush(c->Brush());
  ApplyFont(c->Font());
  ApplyPen(c->Pen());
  // The box goes over in inches and the canvas does its own scaling, so there is no ApplyScaledPen
  // here as there is in Draw.
  c->TextBox(BoxInches(), BoxAlignment, Layout, WordWrap ? DT_WORDBREAK : 0, Text);
}

void TPvTextBoxObject::SaveBlocks(TStream& Stream) {
  TPvTextObject::SaveBlocks(Stream);
  TPvExtStream block;
  // Separate from the Alignment byte in the text block, which a text box carries along but does
  // not use for drawing.
  block.WriteInteger(BoxAlignment);
  block.WriteInteger(X2);
  block.WriteInteger(Y2);
  block.WritePen(Pen);
  block.WriteBlock(Stream);
}

void TPvTextBoxObject::LoadBlocks(TStream& Stream, Extended Version) {
  TPvTextObject::LoadBlocks(Stream, Version);
  TPvExtStream block;
  block.ReadBlock(Stream);
  // Only the low byte counts; a value that is no alignment reads as left.
  BoxAlignment = AlignmentOf(static_cast<uint8_t>(block.ReadInteger()));
  X2 = block.ReadInteger();
  Y2 = block.ReadInteger();
  Pen = block.ReadPen();
}

// ---- Picture -------------------------------------------------------------------------

TPvGraphicObject::TPvGraphicObject() {
  Kind = pvkGraphic;
}

TPvGraphicObject::~TPvGraphicObject() = default;

// Graphic is left out because a unique_ptr cannot be copied: the new object starts without a
// picture and gets one by loading or by assignment.
TPvGraphicObject::TPvGraphicObject(const TPvGraphicObject& Source)
    : TPvBaseObject(Source),
      CopyMode(Source.CopyMode),
      MetafileAsBitmap(Source.MetafileAsBitmap),
      Reserved(Source.Reserved) {}

// The source is not const because its picture is moved, not copied; afterwards the source has
// none.
TPvGraphicObject& TPvGraphicObject::operator=(TPvGraphicObject& Source) {
  TPvBaseObject::operator=(Source);
  CopyMode = Source.CopyMode;
  MetafileAsBitmap = Source.MetafileAsBitmap;
  Graphic = std::move(Source.Graphic);
  Reserved = Source.Reserved;
  return *this;
}

// These numbers are stored in the stream and must match the switch in LoadBlocks. 0 stands for a
// metafile and is also the answer when there is no picture.
int32_t TPvGraphicObject::GraphicKind() const {
  if (dynamic_cast<const TBitmap*>(Graphic.get())) return 1;
  if (dynamic_cast<const TJPEGImage*>(Graphic.get())) return 2;
  if (dynamic_cast<const TIcon*>(Graphic.get())) return 3;
  return 0;
}

void TPvGraphicObject::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  SelectClip(Canvas, Dpi, ClipRegion);
  const TRect box = BoxPixels(Dpi);
  Canvas.SetCopyMode(CopyMode);
  Canvas.Brush()->SetStyle(bsSolid);
  // Null for another kind of picture and also when there is no picture at all, so both take the
  // plain path below.
  auto* metafile = dynamic_cast<const TMetafile*>(Graphic.get());
  if (MetafileAsBitmap && metafile) {
    if (box.IsEmpty() || metafile->Empty()) return;
    // The bitmap holds only the part of the box that lies on the target: a
    // box far larger than the page asks for no more pixels than the page has.
    TDevice* target = Canvas.Handle();
    const TDeviceCaps& caps = target->Caps();
    const TPoint org = target->WindowOrg();
    TRect shown = box;
    // Cuts the box to the sheet as seen from the window origin. With origin 0, offset 100 and
    // width 4960, a box from -5000 to 20000 is cut to -100 to 4960, so the bitmap is 5060 wide,
    // not 25000. A target that reports no physical size leaves the box whole.
    if (caps.PhysicalWidth > 0 && caps.PhysicalHeight > 0)
      shown = TRect{std::max(box.Left, org.X - caps.PhysicalOffsetX),
                    std::max(box.Top, org.Y - caps.PhysicalOffsetY),
                    std::min(box.Right, org.X + caps.PhysicalWidth),
                    std::min(box.Bottom, org.Y + caps.PhysicalHeight)};
    if (shown.IsEmpty() || !PictureSizeFits(shown.Width(), shown.Height())) return;
    TBitmap bitmap;
    bitmap.SetSize(shown.Width(), shown.Height());
    // The metafile is still stretched to the full box, shifted so that the visible part falls on
    // the bitmap. In the example above it runs from -4900 to 20100, which keeps its scale, and the
    // bitmap's edges cut off the rest.
    bitmap.Canvas()->StretchDraw(Rect(box.Left - shown.Left, box.Top - shown.Top,
                                      box.Right - shown.Left, box.Bottom - shown.Top),
                                 metafile);
    Canvas.StretchDraw(shown, &bitmap);
  } else {
    Canvas.StretchDraw(box, Graphic.get());
  }
}

void TPvGraphicObject::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  if (!Printable) return;
  SelectClip(Printer, ClipRegion);
  TPvPrinterCanvas* c = Printer.Canvas();
  // The copy mode stays on the printer canvas afterwards. MetafileAsBitmap plays no part here: a
  // metafile is handed to the printer canvas as it is.
  c->CopyMode = CopyMode;
  c->StretchDraw(BoxInches(), Graphic.get());
}

void TPvGraphicObject::SaveBlocks(TStream& Stream) {
  TPvBaseObject::SaveBlocks(Stream);
  TPvExtStream block;
  block.WriteInteger(X2);
  block.WriteInteger(Y2);
  block.WriteBoolean(MetafileAsBitmap);
  // The kind has to precede the picture's data, since the reader must create the right class
  // before it can load anything.
  block.WriteInteger(GraphicKind());
  if (Graphic)
    Graphic->SaveToStream(block);
  else
    TMetafile().SaveToStream(block);  // a copied object has no picture
  block.WriteInteger(static_cast<int32_t>(CopyMode));
  block.WriteBoolean(Reserved);
  block.WriteBlock(Stream);
}

void TPvGraphicObject::LoadBlocks(TStream& Stream, Extended Version) {
  TPvBaseObject::LoadBlocks(Stream, Version);
  TPvExtStream block;
  block.ReadBlock(Stream);
  X2 = block.ReadInteger();
  Y2 = block.ReadInteger();
  MetafileAsBitmap = block.ReadBoolean();
  const int32_t kind = block.ReadInteger();
  switch (kind) {
    case 0:
      Graphic = std::make_unique<TMetafile>();
      break;
    case 1:
      Graphic = std::make_unique<TBitmap>();
      break;
    case 2:
      Graphic = std::make_unique<TJPEGImage>();
      break;
    case 3:
      Graphic = std::make_unique<TIcon>();
      break;
    default:
      // Without a known class the picture's length cannot be told, so the fields after it are out
      // of reach. Under LoadFromStream the exception leaves the original object as it was.
      throw EInvalidGraphic("Unknown picture kind " + std::to_string(kind) +
                            " in a picture record");
  }
  // Further fields follow in the same block, so the picture must consume exactly its own data.
  Graphic->LoadFromStream(block);
  // The default for versions below 2.32. From 2.32 the stored mode replaces it, and from 2.42
  // Reserved follows: a 2.4 record has the first but not the second.
  CopyMode = SRCCOPY;
  if (AtLeast(Version, 2.32L)) CopyMode = static_cast<uint32_t>(block.ReadInteger());
  if (AtLeast(Version, 2.42L)) Reserved = block.ReadBoolean();
}

// ---- Line ----------------------------------------------------------------------------

TPvLineObject::TPvLineObject() {
  Kind = pvkLine;
}

void TPvLineObject::Assign(const TPersistent* Source) {
  TPvBaseObject::Assign(Source);
  // Relies on the base call in the same way as the text object's cast does.
  Reserved = static_cast<const TPvLineObject*>(Source)->Reserved;
}

void TPvLineObject::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  ApplyPen(Canvas.Pen());
  ApplyScaledPen(Canvas.Pen(), &Canvas);
  SelectClip(Canvas, Dpi, ClipRegion);
  // Both ends are rounded separately, so a very short line can have its two points on one pixel.
  Canvas.Polyline({{Pixels(X, Dpi), Pixels(Y, Dpi)}, {Pixels(X2, Dpi), Pixels(Y2, Dpi)}});
}

void TPvLineObject::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  if (!Printable) return;
  SelectClip(Printer, ClipRegion);
  TPvPrinterCanvas* c = Printer.Canvas();
  ApplyPen(c->Pen());
  c->MoveTo(Inches(X), Inches(Y));
  c->LineTo(Inches(X2), Inches(Y2));
}

void TPvLineObject::SaveBlocks(TStream& Stream) {
  TPvBaseObject::SaveBlocks(Stream);
  TPvExtStream block;
  block.WritePen(Pen);
  block.WriteInteger(X2);
  block.WriteInteger(Y2);
  // Takes a whole integer in the block although the field is a byte; the reader keeps only the low
  // byte.
  block.WriteInteger(Reserved);
  block.WriteBlock(Stream);
}

void TPvLineObject::LoadBlocks(TStream& Stream, Extended Version) {
  TPvBaseObject::LoadBlocks(Stream, Version);
  TPvExtStream block;
  block.ReadBlock(Stream);
  Pen = block.ReadPen();
  X2 = block.ReadInteger();
  Y2 = block.ReadInteger();
  Reserved = static_cast<uint8_t>(block.ReadInteger());
}

// ---- Shapes --------------------------------------------------------------------------

void TPvSimpleShape::SaveBlocks(TStream& Stream) {
  TPvBaseObject::SaveBlocks(Stream);
  TPvExtStream block;
  // The order differs between classes: here brush and pen come before the far corner, while a text
  // box stores its pen after it.
  block.WriteBrush(Brush);
  block.WritePen(Pen);
  block.WriteInteger(X2);
  block.WriteInteger(Y2);
  block.WriteBlock(Stream);
}

void TPvSimpleShape::LoadBlocks(TStream& Stream, Extended Version) {
  TPvBaseObject::LoadBlocks(Stream, Version);
  TPvExtStream block;
  block.ReadBlock(Stream);
  Brush = block.ReadBrush();
  Pen = block.ReadPen();
  X2 = block.ReadInteger();
  Y2 = block.ReadInteger();
}

TPvEllipseShape::TPvEllipseShape() {
  Kind = pvkEllipse;
}

void TPvEllipseShape::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  ApplyBrush(Canvas.Brush());
  ApplyPen(Canvas.Pen());
  ApplyScaledPen(Canvas.Pen(), &Canvas);
  SelectClip(Canvas, Dpi, ClipRegion);
  // Corners are passed on unsorted, as BoxPixels returns them.
  const TRect box = BoxPixels(Dpi);
  Canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom);
}

void TPvEllipseShape::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  if (!Printable) return;
  SelectClip(Printer, ClipRegion);
  TPvPrinterCanvas* c = Printer.Canvas();
  ApplyPen(c->Pen());
  ApplyBrush(c->Brush());
  c->Ellipse(Inches(X), Inches(Y), Inches(X2), Inches(Y2));
}

TPvRectangleShape::TPvRectangleShape() {
  Kind = pvkRectangle;
}

void TPvRectangleShape::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  ApplyBrush(Canvas.Brush());
  ApplyPen(Canvas.Pen());
  ApplyScaledPen(Canvas.Pen(), &Canvas);
  SelectClip(Canvas, Dpi, ClipRegion);
  const TRect b = BoxPixels(Dpi);
  // Mode 0 draws a filled polygon with the pen's outline through all four corners, mode 1 fills
  // without an outline, and another value draws nothing. Print does not consult the mode.
  if (FillMode == 0)
    Canvas.Polygon({{b.Left, b.Top}, {b.Right, b.Top}, {b.Right, b.Bottom}, {b.Left, b.Bottom}});
  else if (FillMode == 1)
    Canvas.FillRect(b);
}

void TPvRectangleShape::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  if (!Printable) return;
  SelectClip(Printer, ClipRegion);
  TPvPrinterCanvas* c = Printer.Canvas();
  ApplyPen(c->Pen());
  ApplyBrush(c->Brush());
  c->Rectangle(Inches(X), Inches(Y), Inches(X2), Inches(Y2));
}

TPvRoundRectShape::TPvRoundRectShape() {
  Kind = pvkRoundRect;
}

void TPvRoundRectShape::Assign(const TPersistent* Source) {
  TPvSimpleShape::Assign(Source);
  // The base call must come first: its class check is what the cast depends on.
  auto* src = static_cast<const TPvRoundRectShape*>(Source);
  CornerWidth = src->CornerWidth;
  CornerHeight = src->CornerHeight;
}

void TPvRoundRectShape::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  ApplyBrush(Canvas.Brush());
  ApplyPen(Canvas.Pen());
  ApplyScaledPen(Canvas.Pen(), &Canvas);
  SelectClip(Canvas, Dpi, ClipRegion);
  const TRect b = BoxPixels(Dpi);
  // The corner sizes are lengths, not positions, but the same conversion serves because it has no
  // offset: 254 at 600 dpi gives 60.
  Canvas.RoundRect(b.Left, b.Top, b.Right, b.Bottom, Pixels(CornerWidth, Dpi),
                   Pixels(CornerHeight, Dpi));
}

void TPvRoundRectShape::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  if (!Printable) return;
  SelectClip(Printer, ClipRegion);
  TPvPrinterCanvas* c = Printer.Canvas();
  ApplyPen(c->Pen());
  ApplyBrush(c->Brush());
  c->RoundRect(Inches(X), Inches(Y), Inches(X2), Inches(Y2), Inches(CornerWidth),
               Inches(CornerHeight));
}

void TPvRoundRectShape::SaveBlocks(TStream& Stream) {
  TPvSimpleShape::SaveBlocks(Stream);
  TPvExtStream block;
  // Corner sizes get a block of their own behind the two inherited ones, so the shared shape
  // layout stays the same for the other shapes.
  block.WriteInteger(CornerWidth);
  block.WriteInteger(CornerHeight);
  block.WriteBlock(Stream);
}

void TPvRoundRectShape::LoadBlocks(TStream& Stream, Extended Version) {
  TPvSimpleShape::LoadBlocks(Stream, Version);
  TPvExtStream block;
  block.ReadBlock(Stream);
  CornerWidth = block.ReadInteger();
  CornerHeight = block.ReadInteger();
}

void TPvComplexShape::Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
  // One class serves three shapes and Kind picks among them. Checking it first means that an
  // object of another kind leaves the canvas's tools and clip untouched.
  if (Kind != pvkArc && Kind != pvkChord && Kind != pvkPie) return;
  ApplyPen(Canvas.Pen());
  ApplyScaledPen(Canvas.Pen(), &Canvas);
  ApplyBrush(Canvas.Brush());
  SelectClip(Canvas, Dpi, ClipRegion);
  const TRect b = BoxPixels(Dpi);
  const int32_t sx = Pixels(StartX, Dpi), sy = Pixels(StartY, Dpi);
  const int32_t ex = Pixels(EndX, Dpi), ey = Pixels(EndY, Dpi);
  TDevice* d = Canvas.Handle();
  if (Kind == pvkArc)
    d->Arc(b.Left, b.Top, b.Right, b.Bottom, sx, sy, ex, ey);
  else if (Kind == pvkChord)
    d->Chord(b.Left, b.Top, b.Right, b.Bottom, sx, sy, ex, ey);
  else
    d->Pie(b.Left, b.Top, b.Right, b.Bottom, sx, sy, ex, ey);
}

void TPvComplexShape::Print(TPvPrinter& Printer, HRGN ClipRegion) {
  if (!Printable || (Kind != pvkArc && Kind != pvkChord && Kind != pvkPie)) return;
  SelectClip(Printer, ClipRegion);
  TPvPrinterCanvas* c = Printer.Canvas();
  ApplyPen(c->Pen());
  ApplyBrush(c->Brush());
  std::array<Extended, 8> p{};
  // The order is the one the device calls in Draw use: box corners, start point, end point. The
  // values stay fractional, so no rounding to pixels happens here.
  ConvertUnitArray(
      {static_cast<Extended>(X), static_cast<Extended>(Y), static_cast<Extended>(X2),
       static_cast<Extended>(Y2), static_cast<Extended>(StartX), static_cast<Extended>(StartY),
       static_cast<Extended>(EndX), static_cast<Extended>(EndY)},
      pvHundredthsMm, pvInches, p);
  if (Kind == pvkArc)
    c->Arc(p);
  else if (Kind == pvkChord)
    c->Chord(p);
  else
    c->Pie(p);
}

void TPvComplexShape::SaveBlocks(TStream& Stream) {
  TPvSimpleShape::SaveBlocks(Stream);
  TPvExtStream block;
  // Only the start and end points belong to this block; the box, brush and pen are already in the
  // inherited ones.
  block.WriteInteger(StartX);
  block.WriteInteger(StartY);
  block.WriteInteger(EndX);
  block.WriteInteger(EndY);
  block.WriteBlock(Stream);
}

void TPvComplexShape::LoadBlocks(TStream& Stream, Extended Version) {
  TPvSimpleShape::LoadBlocks(Stream, Version);
  TPvExtStream block;
  block.ReadBlock(Stream);
  StartX = block.ReadInteger();
  StartY = block.ReadInteger();
  EndX = block.ReadInteger();
  EndY = block.ReadInteger();
}

TPvArcShape::TPvArcShape() {
  // Draw and Print choose the device call by this value, so it must be one of the three they
  // accept.
  Kind = pvkArc;
}

TPvChordShape::TPvChordShape() {
  Kind = pvkChord;
}

TPvPieShape::TPvPieShape() {
  Kind = pvkPie;
}
