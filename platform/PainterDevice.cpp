/*
 * Draws GDI-style calls through a QPainter that belongs to the caller. Each shape becomes a
 * QPainterPath through pixel centres or a plain filled rectangle; pens, brushes and fonts are
 * converted from the selected logical objects at the moment of drawing. The constructor saves the
 * painter's state, clipping adds one save level on top, and Finish unwinds both, so it must run
 * while the painter is still alive. After BeginPath, Polyline and TextOut collect into FPath
 * instead of drawing, until FillPath paints and empties it. The free text functions measure
 * without a device, and GetDC supplies a small off-screen one.
 */
#include "PainterDevice.h"

#include <QFontMetrics>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "QtBridge.h"
#include "QtText.h"

namespace {

// Integer device coordinates name pixels; strokes run through pixel centres.
QPointF Centre(int X, int Y) {
  return QPointF(X + 0.5, Y + 0.5);
}

void Normalize(int& A, int& B) {
  if (A > B) std::swap(A, B);
}

// Dash patterns in units of the pen width (one pixel for cosmetic pens).
QList<qreal> DashPattern(uint32_t Style, bool Geometric) {
  // The entries alternate drawn and blank lengths, and Qt multiplies them by the pen width. A
  // geometric dash {3, 1} with a pen 4 wide gives 12 drawn and 4 blank. An empty list means a
  // solid line, which is also how PS_INSIDEFRAME ends up solid.
  if (Geometric) {
    switch (Style) {
      case PS_DASH:
        return {3, 1};
      case PS_DOT:
        return {1, 1};
      case PS_DASHDOT:
        return {3, 1, 1, 1};
      case PS_DASHDOTDOT:
        return {3, 1, 1, 1, 1, 1};
      default:
        return {};
    }
  }
  switch (Style) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

// Covers the operations that combine a source image with the destination. StretchDIBits handles
// those that need the brush or no source at all before it gets here; SRCCOPY falls to the default
// and is painted over the destination.
QPainter::CompositionMode RasterMode(uint32_t Rop) {
  switch (Rop) {
    case SRCPAINT:
      return QPainter::RasterOp_SourceOrDestination;
    case SRCAND:
      return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT:
      return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
      return QPainter::RasterOp_NotSource;
    case SRCERASE:
      return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCERASE:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
      return QPainter::RasterOp_NotSourceOrDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

// The painter is borrowed, not owned. Its state is saved first so that Finish can hand it back as
// it came, whatever transform, clip or pen was set in between.
TPainterDevice::TPainterDevice(QPainter* Painter, const TDeviceCaps& Caps)
    : TDevice(Caps), FPainter(Painter) {
  FPainter->save();
  ApplyTransform();
}

TPainterDevice::~TPainterDevice() {
  Finish();
}

// Restores run in reverse order of the saves: the clip level first, then the constructor's level.
// Clearing FPainter makes a second call do nothing, which lets a derived class finish early and
// the base destructor call this again.
void TPainterDevice::Finish() {
  if (!FPainter) return;
  while (FClipSaves > 0) {
    FPainter->restore();
    --FClipSaves;
  }
  FPainter->restore();
  FPainter = nullptr;
}

void TPainterDevice::ApplyTransform() {
  // Replaces the world transform instead of adding to it, so repeated calls do not accumulate.
  // With a device offset of 150 and a window origin of 100, logical x 100 lands on device x 150.
  FPainter->setWorldTransform(
      QTransform::fromTranslate(FDeviceOffset.X - FWindowOrg.X, FDeviceOffset.Y - FWindowOrg.Y));
}

// Goes through ApplyClip, not just ApplyTransform, because the clip rectangle is placed by the
// offset too and would otherwise stay at the old position.
void TPainterDevice::SetDeviceOffset(int X, int Y) {
  FDeviceOffset = {X, Y};
  ApplyClip();
}

// For a caller that has started a new page and needs the clip and transform set again on it.
void TPainterDevice::Reapply() {
  ApplyClip();
}

void TPainterDevice::ApplyClip() {
  // The clip lives in its own save level so that it can be dropped again; it
  // intersects whatever clip the painter came with (a picture played into a
  // clipped device stays inside that clip).
  while (FClipSaves > 0) {
    FPainter->restore();
    --FClipSaves;
  }
  if (FHasClip) {
    FPainter->save();
    ++FClipSaves;
    // The clip is in device coordinates, so it is set under the device offset alone. With the
    // window origin included, moving the origin would shift the clip along with the drawing.
    FPainter->setWorldTransform(QTransform::fromTranslate(FDeviceOffset.X, FDeviceOffset.Y));
    FPainter->setClipRect(ToQRect(FClip), Qt::IntersectClip);
  }
  // Needed on both paths: the restore above brought back an older transform, and setting the clip
  // left one without the window origin.
  ApplyTransform();
}

// Only the transform follows a new origin; the clip already set stays where it is on the device.
TPoint TPainterDevice::SetWindowOrgEx(int X, int Y) {
  TPoint old = TDevice::SetWindowOrgEx(X, Y);
  ApplyTransform();
  return old;
}

// The base class keeps the region in FHasClip and FClip; the painter is touched only when it
// accepted the region.
int TPainterDevice::SelectClipRgn(HRGN Region) {
  int r = TDevice::SelectClipRgn(Region);
  if (r != RGN_ERROR) ApplyClip();
  return r;
}

// Builds the pen afresh from FPen. Cosmetic pens stay one device pixel wide under any scaling,
// while geometric pens have a width in logical units and scale with the drawing. Callers must test
// for NoPen before stroking.
QPen TPainterDevice::MakePen() const {
  const uint32_t style = FPen.Style & PS_STYLE_MASK;
  if (style == PS_NULL) return QPen(Qt::NoPen);
  const bool geometric = (FPen.Style & PS_TYPE_MASK) == PS_GEOMETRIC;
  QPen pen(ToQColor(ColorToRGB(FPen.Color)));
  if (geometric) {
    // Qt takes width 0 as a cosmetic pen, so a geometric pen is kept at 1 or more to go on
    // scaling.
    pen.setWidth(std::max<int>(1, static_cast<int>(FPen.Width)));
    switch (FPen.Style & PS_ENDCAP_MASK) {
      case PS_ENDCAP_SQUARE:
        pen.setCapStyle(Qt::SquareCap);
        break;
      case PS_ENDCAP_FLAT:
        pen.setCapStyle(Qt::FlatCap);
        break;
      default:
        pen.setCapStyle(Qt::RoundCap);
    }
    switch (FPen.Style & 0xF000) {
      case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
      case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
      default:
        pen.setJoinStyle(Qt::RoundJoin);
    }
  } else {
    pen.setWidth(0);  // one device pixel whatever the transform
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
  }
  auto dashes = DashPattern(style, geometric);
  if (!dashes.isEmpty()) {
    // Square caps would grow every dash into its gap; patterned lines keep
    // their pattern and lose the cap at the two ends instead.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(dashes);
  }
  return pen;
}

// Styles other than null and hatched come out as a solid brush of lbColor. A null brush is
// returned as NoBrush, which callers check before they fill.
QBrush TPainterDevice::MakeBrush(const TLogBrush& Brush) const {
  const QColor c = ToQColor(ColorToRGB(Brush.lbColor));
  switch (Brush.lbStyle) {
    case BS_NULL:
      return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                               Qt::FDiagPattern, Qt::BDiagPattern,
                                               Qt::CrossPattern, Qt::DiagCrossPattern};
      // Keeps the index inside the table of six: a hatch of 7 or -1 is drawn with horizontal
      // lines.
      const int h = Brush.lbHatch >= 0 && Brush.lbHatch <= 5 ? Brush.lbHatch : 0;
      return QBrush(c, hatches[h]);
    }
    default:
      return QBrush(c);
  }
}

QFont TPainterDevice::MakeFont() const {
  return ToQFont(FFont);
}

// Fills first and strokes second, so the outline covers the edge of the filled area. Antialiasing
// is switched off here because FillPath and outside code sharing the painter may use it. Open
// figures pass false for Fill and get the outline alone.
void TPainterDevice::StrokeAndFill(const QPainterPath& Path, bool Fill) {
  FPainter->setRenderHint(QPainter::Antialiasing, false);
  if (Fill) {
    QBrush brush = MakeBrush(FBrush);
    if (brush.style() != Qt::NoBrush) FPainter->fillPath(Path, brush);
  }
  QPen pen = MakePen();
  if (pen.style() != Qt::NoPen) FPainter->strokePath(Path, pen);
}

bool TPainterDevice::FillClosedOutline(const std::vector<TPoint>& Points) {
  // Only on raster surfaces drawn 1:1: a recorded picture or a printer may
  // be replayed scaled, where a one-pixel pen must stay one pixel.
  const int kind = FPainter->device()->devType();
  if (kind != QInternal::Image && kind != QInternal::Widget && kind != QInternal::Pixmap)
    return false;
  if (FPainter->combinedTransform().type() > QTransform::TxTranslate) return false;
  // Patterned pens keep Qt's stroker, which places the dashes.
  const uint32_t style = FPen.Style & PS_STYLE_MASK;
  if ((FPen.Style & PS_TYPE_MASK) == PS_GEOMETRIC || (style != PS_SOLID && style != PS_INSIDEFRAME))
    return false;
  // An outline counts as closed only when its last point repeats the first, which is how Rectangle
  // passes its five points.
  if (Points.size() < 2 || !(Points.front() == Points.back())) return false;
  int left = Points[0].X, right = left, top = Points[0].Y, bottom = top;
  for (size_t i = 1; i < Points.size(); ++i) {
    // A segment that changes both x and y is slanted and cannot be painted as a rectangle, so the
    // whole outline goes back to the stroker. Nothing has been painted yet at this point, so
    // returning false is free of side effects.
    if (Points[i].X != Points[i - 1].X && Points[i].Y != Points[i - 1].Y) return false;
    left = std::min(left, Points[i].X), right = std::max(right, Points[i].X);
    top = std::min(top, Points[i].Y), bottom = std::max(bottom, Points[i].Y);
  }
  // A flat outline is left to the stroker, which has its own rule for it.
  if (right - left < 1 || bottom - top < 1) return false;
  const QColor color = ToQColor(ColorToRGB(FPen.Color));
  for (size_t i = 1; i < Points.size(); ++i) {
    // QRect built from two points includes both corners. The segment from (2,3) to (7,3) therefore
    // fills six pixels in one row, and neighbouring segments share their corner pixel. Taking the
    // minimum and maximum lets a segment run in either direction.
    const TPoint a = Points[i - 1], b = Points[i];
    FPainter->fillRect(QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)),
                             QPoint(std::max(a.X, b.X), std::max(a.Y, b.Y))),
                       color);
  }
  return true;
}

// Draws from the current position and then moves it to the end point. Going through Polyline means
// that the line joins the open path when there is one.
void TPainterDevice::LineTo(int X, int Y) {
  Polyline({FPos, {X, Y}});
  FPos = {X, Y};
}

// The right and bottom edges are exclusive. From X1 = 10 to X2 = 20 the outline runs through pixel
// columns 10 and 19, and corners may be given in any order. The interior is filled here as whole
// pixels; the outline follows, painted as rectangles where FillClosedOutline can and stroked
// elsewhere.
void TPainterDevice::Rectangle(int X1, int Y1, int X2, int Y2) {
  Normalize(X1, X2);
  Normalize(Y1, Y2);
  if (X2 - X1 < 1 || Y2 - Y1 < 1) return;
  const bool nullPen = (FPen.Style & PS_STYLE_MASK) == PS_NULL;
  QBrush brush = MakeBrush(FBrush);
  if (brush.style() != Qt::NoBrush) {
    // Without a pen the filled area is one pixel smaller on the right and
    // bottom, as the outline would have covered those pixels.
    const int shrink = nullPen ? 1 : 0;
    // For columns 10 to 20 the fill is 10 wide and covers 10 to 19; with a null pen it is 9 wide
    // and ends at 18. A shape one pixel wide then has nothing left to fill.
    FPainter->fillRect(QRect(X1, Y1, X2 - X1 - shrink, Y2 - Y1 - shrink), brush);
  }
  if (FillClosedOutline({{X1, Y1}, {X2 - 1, Y1}, {X2 - 1, Y2 - 1}, {X1, Y2 - 1}, {X1, Y1}})) return;
  QPainterPath path;
  path.addRect(QRectF(Centre(X1, Y1), Centre(X2 - 1, Y2 - 1)));
  StrokeAndFill(path, false);
}

// The box is inset to pixel centres on both sides, X2 - 1 being the last column, so the stroked
// outline stays inside the exclusive right and bottom edges.
void TPainterDevice::Ellipse(int X1, int Y1, int X2, int Y2) {
  Normalize(X1, X2);
  Normalize(Y1, Y2);
  QPainterPath path;
  path.addEllipse(QRectF(Centre(X1, Y1), Centre(X2 - 1, Y2 - 1)));
  StrokeAndFill(path, true);
}

// W and H are the full width and height of the corner ellipse, while Qt wants radii: a W of 10
// rounds with a radius of 5. Negative sizes count as their absolute value.
void TPainterDevice::RoundRect(int X1, int Y1, int X2, int Y2, int W, int H) {
  Normalize(X1, X2);
  Normalize(Y1, Y2);
  QPainterPath path;
  path.addRoundedRect(QRectF(Centre(X1, Y1), Centre(X2 - 1, Y2 - 1)), std::abs(W) / 2.0,
                      std::abs(H) / 2.0);
  StrokeAndFill(path, true);
}

// Shared by Arc, Chord and Pie. The points (X3,Y3) and (X4,Y4) need not lie on the curve; only
// their direction from the centre of the box matters. The curve runs counter-clockwise from the
// first direction to the second, and an akArc is left unfilled.
void TPainterDevice::DrawArcKind(TArcKind Kind, int X1, int Y1, int X2, int Y2, int X3, int Y3,
                                 int X4, int Y4) {
  Normalize(X1, X2);
  Normalize(Y1, Y2);
  const QRectF box(Centre(X1, Y1), Centre(X2 - 1, Y2 - 1));
  const QPointF c = box.center();
  auto angleOf = [&](int X, int Y) {
    // Counter-clockwise on the screen, y pointing down.
    return std::atan2(-(Y + 0.5 - c.y()), X + 0.5 - c.x()) * 180.0 / std::numbers::pi;
  };
  const double start = angleOf(X3, Y3);
  // A difference of zero or less is turned into a positive sweep. From 90 to 0 degrees the
  // difference is -90 and the sweep 270; two equal directions give 360, the whole ellipse.
  double span = angleOf(X4, Y4) - start;
  while (span <= 0) span += 360.0;
  QPainterPath path;
  if (Kind == akPie) {
    path.moveTo(c);
    path.arcTo(box, start, span);
    path.closeSubpath();
  } else {
    // Starts the subpath on the curve itself; without it arcTo would draw a line from the origin
    // to the start of the arc.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, span);
    if (Kind == akChord) path.closeSubpath();
  }
  StrokeAndFill(path, Kind != akArc);
}

void TPainterDevice::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  DrawArcKind(akArc, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TPainterDevice::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  DrawArcKind(akChord, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TPainterDevice::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  DrawArcKind(akPie, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

// Inside an open path the points are only added to FPath and nothing is drawn until FillPath.
// Otherwise a closed right-angled outline is tried as filled rectangles before the stroker is
// used. Fewer than two points draw nothing.
void TPainterDevice::Polyline(const std::vector<TPoint>& Points) {
  if (Points.size() < 2) return;
  QPainterPath path(Centre(Points[0].X, Points[0].Y));
  for (size_t i = 1; i < Points.size(); ++i) path.lineTo(Centre(Points[i].X, Points[i].Y));
  if (FInPath) {
    FPath.addPath(path);
    return;
  }
  if (FillClosedOutline(Points)) return;
  StrokeAndFill(path, false);
}

void TPainterDevice::Polygon(const std::vector<TPoint>& Points) {
  if (Points.size() < 2) return;
  QPainterPath path(Centre(Points[0].X, Points[0].Y));
  for (size_t i = 1; i < Points.size(); ++i) path.lineTo(Centre(Points[i].X, Points[i].Y));
  path.closeSubpath();
  // Areas enclosed an even number of times stay empty, so the middle of a five-pointed star drawn
  // in one stroke is a hole.
  path.setFillRule(Qt::OddEvenFill);
  StrokeAndFill(path, true);
}

void TPainterDevice::PolyBezier(const std::vector<TPoint>& Points) {
  if (Points.size() < 4) return;
  QPainterPath path(Centre(Points[0].X, Points[0].Y));
  // The first point is the start and each curve takes three more: two control points and an end.
  // Points that do not complete a curve are ignored, so of six points the last two are dropped.
  for (size_t i = 1; i + 2 < Points.size(); i += 3)
    path.cubicTo(Centre(Points[i].X, Points[i].Y), Centre(Points[i + 1].X, Points[i + 1].Y),
                 Centre(Points[i + 2].X, Points[i + 2].Y));
  StrokeAndFill(path, false);
}

// Uses the brush passed in and leaves FBrush alone; no outline is drawn. An unknown brush handle
// or a null brush paints nothing, and reversed edges are put in order first.
void TPainterDevice::FillRect(const TRect& R, HBRUSH Brush) {
  auto b = GetBrushObject(Brush);
  if (!b) return;
  TRect r = R;
  Normalize(r.Left, r.Right);
  Normalize(r.Top, r.Bottom);
  QBrush brush = MakeBrush(*b);
  if (brush.style() != Qt::NoBrush) FPainter->fillRect(ToQRect(r), brush);
}

// (X, Y) is the top left corner of the text, so the baseline is placed one ascent below it. Text
// turns about that corner. In an open path the glyph outlines are added to FPath, without
// background or text colour.
void TPainterDevice::TextOut(int X, int Y, const std::string& Text) {
  const QFont font = MakeFont();
  const QFontMetrics fm(font, FPainter->device());
  const QString text = ToQString(Text);
  // lfEscapement counts tenths of a degree counter-clockwise, whereas Qt turns clockwise for
  // positive angles. An escapement of 900 becomes -90, and the text reads upwards.
  const qreal angle = -FFont.lfEscapement / 10.0;
  if (FInPath) {
    QPainterPath glyphs;
    glyphs.addText(0, fm.ascent(), font, text);
    QTransform t;
    t.translate(X, Y);
    t.rotate(angle);
    FPath.addPath(t.map(glyphs));
    return;
  }
  FPainter->save();
  FPainter->translate(X, Y);
  FPainter->rotate(angle);
  if (FBkMode == OPAQUE)
    FPainter->fillRect(QRect(0, 0, fm.horizontalAdvance(text), fm.ascent() + fm.descent()),
                       ToQColor(ColorToRGB(FBkColor)));
  FPainter->setFont(font);
  FPainter->setPen(ToQColor(ColorToRGB(FTextColor)));
  FPainter->drawText(QPointF(0, fm.ascent()), text);
  FPainter->restore();
}

// Translates the DT_ flags to Qt's and measures with the result. DrawText passes the same QtFlags
// on to drawText, so the measured and the drawn layout agree. Vertical centring and bottom
// alignment count only for single-line text, and word wrap only for text that is not single-line.
TTextBox MeasureDrawText(const QFontMetrics& Metrics, const std::string& Text, const TRect& R,
                         uint32_t Flags) {
  const bool single = Flags & DT_SINGLELINE;
  int qflags = 0;
  if (Flags & DT_CENTER)
    qflags |= Qt::AlignHCenter;
  else if (Flags & DT_RIGHT)
    qflags |= Qt::AlignRight;
  else
    qflags |= Qt::AlignLeft;
  if (single && (Flags & DT_VCENTER))
    qflags |= Qt::AlignVCenter;
  else if (single && (Flags & DT_BOTTOM))
    qflags |= Qt::AlignBottom;
  else
    qflags |= Qt::AlignTop;
  if (single) qflags |= Qt::TextSingleLine;
  if ((Flags & DT_WORDBREAK) && !single) qflags |= Qt::TextWordWrap;
  if (Flags & DT_EXPANDTABS) qflags |= Qt::TextExpandTabs;
  // An ampersand marks the next letter as a mnemonic unless DT_NOPREFIX is given, so "&File" is
  // measured and shown without the ampersand.
  if (!(Flags & DT_NOPREFIX)) qflags |= Qt::TextShowMnemonic;

  TTextBox box;
  box.QtFlags = qflags;
  box.Bound = Metrics.boundingRect(ToQRect(R), qflags, ToQString(Text));
  const bool offsetResult = single && (Flags & (DT_VCENTER | DT_BOTTOM));
  // For centred or bottom text the height runs from the top of R to the bottom of the text. With
  // R.Top = 10 and text on rows 30 to 49 it is 49 + 1 - 10 = 40, not 20; the 1 is there because
  // bottom() names the last row.
  box.Height = offsetResult ? box.Bound.bottom() + 1 - R.Top : box.Bound.height();
  return box;
}

TSize TextExtentOf(const QFont& Font, const QFontMetrics& Metrics, const std::string& Text) {
  // Keyed by the font's description (with what its text form leaves out)
  // and the resolution it is measured at: all that a width follows from. Per thread, as Qt's fonts are.
  struct TKey {
    QString Font;
    int Hinting;
    bool Kerning;
    qreal Dpi;
    std::string Text;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    size_t operator()(const TKey& K) const {
      // Hinting and kerning are left out of the hash but not out of the comparison. Keys differing
      // in those alone share a bucket and still remain separate entries.
      return qHash(K.Font) ^ (std::hash<std::string>()(K.Text) * 31) ^ std::hash<qreal>()(K.Dpi);
    }
  };
  thread_local std::unordered_map<TKey, TSize, THash> measured;
  TKey key{Font.key(), Font.hintingPreference(), Font.kerning(), Metrics.fontDpi(), Text};
  if (auto it = measured.find(key); it != measured.end()) return it->second;
  const TSize size{Metrics.horizontalAdvance(ToQString(Text)), Metrics.ascent() + Metrics.descent()};
  // A few pages' labels and headers; long texts are measured line by line
  // elsewhere, so a full table is simply started again.
  if (measured.size() >= 4096) measured.clear();
  measured.emplace(std::move(key), size);
  return size;
}

// Needs a font sized in pixels, since Qt's pixelSize returns -1 for one sized in points. With
// ascent 15, descent 4 and pixel size 16 the height is 19 and the internal leading 3; it never
// goes below zero.
TTextMetric TextMetricOf(const QFont& Font, const QFontMetrics& Metrics) {
  TTextMetric tm;
  tm.tmAscent = Metrics.ascent();
  tm.tmDescent = Metrics.descent();
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - Font.pixelSize());
  tm.tmExternalLeading = Metrics.leading();
  tm.tmAveCharWidth = Metrics.averageCharWidth();
  return tm;
}

int TPainterDevice::DrawText(const std::string& Text, TRect& R, uint32_t Flags) {
  const QFont font = MakeFont();
  const TTextBox box = MeasureDrawText(QFontMetrics(font, FPainter->device()), Text, R, Flags);
  // Measuring only: nothing is painted, and R keeps its top left corner while its right and bottom
  // edges move to fit the text.
  if (Flags & DT_CALCRECT) {
    R.Right = R.Left + box.Bound.width();
    R.Bottom = R.Top + box.Bound.height();
    return box.Bound.height();
  }
  FPainter->save();
  // Narrows the clip already in force instead of replacing it; the restore below widens it again.
  if (!(Flags & DT_NOCLIP)) FPainter->setClipRect(ToQRect(R), Qt::IntersectClip);
  if (FBkMode == OPAQUE) FPainter->fillRect(box.Bound, ToQColor(ColorToRGB(FBkColor)));
  FPainter->setFont(font);
  FPainter->setPen(ToQColor(ColorToRGB(FTextColor)));
  FPainter->drawText(ToQRect(R), box.QtFlags, ToQString(Text));
  FPainter->restore();
  return box.Height;
}

TSize TPainterDevice::GetTextExtentPoint32(const std::string& Text) {
  const QFont font = MakeFont();
  return TextExtentOf(font, QFontMetrics(font, FPainter->device()), Text);
}

TTextMetric TPainterDevice::GetTextMetrics() {
  const QFont font = MakeFont();
  return TextMetricOf(font, QFontMetrics(font, FPainter->device()));
}

// Drops whatever the previous path had left. The winding rule keeps overlapping outlines that run
// the same way filled, where odd-even would cut holes in them.
void TPainterDevice::BeginPath() {
  TDevice::BeginPath();
  FPath = QPainterPath();
  FPath.setFillRule(Qt::WindingFill);
}

// Closes a path that is still open, then fills it with the current brush. The path is used up even
// when the brush is null, so the next fill needs a new BeginPath.
void TPainterDevice::FillPath() {
  if (FInPath) TDevice::EndPath();
  QBrush brush = MakeBrush(FBrush);
  if (brush.style() != Qt::NoBrush) {
    FPainter->save();
    // Smooth edges are wanted for collected outlines such as glyphs; the save and restore keep the
    // hint from reaching other drawing.
    FPainter->setRenderHint(QPainter::Antialiasing, true);
    FPainter->fillPath(FPath, brush);
    FPainter->restore();
  }
  FPath = QPainterPath();
}

void TPainterDevice::StretchDIBits(int DestX, int DestY, int DestW, int DestH, int SrcX, int SrcY,
                                   int SrcW, int SrcH, const TBitmap& Bitmap, uint32_t Rop) {
  // An operation without a name is treated as a plain copy.
  if (!IsNamedRasterOp(Rop)) Rop = SRCCOPY;
  if (DestW == 0 || DestH == 0) return;
  QRect dest(DestX, DestY, DestW, DestH);
  dest = dest.normalized();
  const QColor brushColor = ToQColor(ColorToRGB(FBrush.lbColor));
  FPainter->save();
  switch (Rop) {
    case BLACKNESS:
      FPainter->fillRect(dest, Qt::black);
      break;
    case WHITENESS:
      FPainter->fillRect(dest, Qt::white);
      break;
    case DSTINVERT:
      // This mode ignores the source colour and inverts what is there; the white fill only says
      // which pixels are touched.
      FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
      FPainter->fillRect(dest, Qt::white);
      break;
    case PATCOPY:
      FPainter->fillRect(dest, MakeBrush(FBrush));
      break;
    case PATINVERT:
      FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      FPainter->fillRect(dest, brushColor);
      break;
    default: {
      // The whole bitmap is shared, not copied: a large picture drawn small
      // costs no second copy of its pixels.
      const QImage& pixels = TPictureAccess::Pixels(Bitmap);
      QImage src = SrcX == 0 && SrcY == 0 && SrcW == pixels.width() && SrcH == pixels.height()
                       ? pixels
                       : pixels.copy(SrcX, SrcY, SrcW, SrcH);
      // The destination was normalized above and has lost its signs, so a flip must be made in the
      // pixels. It happens on an axis only where the two signs differ: two negative widths cancel
      // out.
      if (DestW < 0 || DestH < 0 || SrcW < 0 || SrcH < 0)
        src = src.mirrored((DestW < 0) != (SrcW < 0), (DestH < 0) != (SrcH < 0));
      if (Rop == MERGECOPY || Rop == PATPAINT) {
        // Combine the source with the brush first, then with the destination.
        QPainter p(&src);
        if (Rop == PATPAINT) p.setCompositionMode(QPainter::RasterOp_NotSource);
        // Turns src into its own inverse. The copy is needed because an image cannot be both the
        // surface painted on and the picture drawn.
        if (Rop == PATPAINT) p.drawImage(0, 0, src.copy());
        p.setCompositionMode(Rop == MERGECOPY ? QPainter::RasterOp_SourceAndDestination
                                              : QPainter::RasterOp_SourceOrDestination);
        // For MERGECOPY src becomes source AND brush colour, for PATPAINT NOT source OR brush
        // colour. A PATPAINT source byte of F0 with a brush byte of 03 gives 0F OR 03 = 0F, which
        // is then ORed into the destination.
        p.fillRect(src.rect(), brushColor);
        p.end();
        FPainter->setCompositionMode(Rop == MERGECOPY ? QPainter::CompositionMode_SourceOver
                                                      : QPainter::RasterOp_SourceOrDestination);
      } else {
        FPainter->setCompositionMode(RasterMode(Rop));
      }
      // Scaling repeats or drops whole pixels, so no blended colours appear at edges.
      FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
      FPainter->drawImage(dest, src);
    }
  }
  FPainter->restore();
}

// Draws Colours through a monochrome style of mask: light mask pixels, with red of 128 or more,
// leave the destination showing, dark ones let the picture through. Where the mask is smaller than
// the picture, the uncovered part keeps its own pixels. A negative width or height mirrors the
// picture.
void TPainterDevice::StretchMasked(const TRect& R, const TBitmap& Colours, const TBitmap& Mask) {
  if (R.Width() == 0 || R.Height() == 0) return;
  // The format needs an alpha channel, as holes are made by writing fully transparent pixels.
  QImage image = TPictureAccess::Pixels(Colours).convertToFormat(QImage::Format_ARGB32);
  const QImage& mask = TPictureAccess::Pixels(Mask);
  for (int y = 0; y < image.height() && y < mask.height(); ++y)
    for (int x = 0; x < image.width() && x < mask.width(); ++x)
      if (qRed(mask.pixel(x, y)) >= 128) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  FPainter->save();
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  FPainter->drawImage(QRect(R.Left, R.Top, R.Width(), R.Height()).normalized(),
                      image.mirrored(R.Width() < 0, R.Height() < 0));
  FPainter->restore();
}

// Maps the metafile's own size onto R: a metafile 100 wide played into a width of 300 is scaled by
// 3. An empty one or one without a positive size draws nothing and also avoids a division by zero.
void TPainterDevice::PlayEnhMetaFile(const TMetafile& Metafile, const TRect& R) {
  if (Metafile.Empty() || Metafile.Width() <= 0 || Metafile.Height() <= 0) return;
  FPainter->save();
  FPainter->translate(R.Left, R.Top);
  FPainter->scale(static_cast<qreal>(R.Width()) / Metafile.Width(),
                  static_cast<qreal>(R.Height()) / Metafile.Height());
  const TMetafile::TData& data = TPictureAccess::Data(Metafile);
  if (data.List) {
    // Kept in memory: drawn as it was drawn, in the metafile's own pixels.
    data.List->Play(*FPainter);
    FPainter->restore();
    return;
  }
  // A picture plays scaled by the target's resolution over its own (a PDF
  // or printer at 600 dpi would get it 6.25 times too large): undone, so
  // the picture fills exactly R on every device.
  const QPicture& picture = TPictureAccess::Picture(Metafile);
  // For a picture recorded at 96 dpi and a target at 600 the factor is 96 / 600 = 0.16, which
  // cancels the 6.25 that Qt applies.
  if (QPaintDevice* target = FPainter->device())
    FPainter->scale(static_cast<qreal>(picture.logicalDpiX()) / target->logicalDpiX(),
                    static_cast<qreal>(picture.logicalDpiY()) / target->logicalDpiY());
  FPainter->drawPicture(0, 0, picture);
  FPainter->restore();
}

namespace {

// The screen as a measuring device: a small image at 96 pixels per inch.
class TScreenDevice : public TPainterDevice {
 public:
  TScreenDevice() : TScreenDevice(std::make_unique<Surface>()) {}
  ~TScreenDevice() override {
    // Must happen here: FSurface is destroyed before the base destructor runs, and its Finish
    // would then reach a painter that is gone. After this call the base has nothing left to do.
    Finish();
    FSurface->Painter.end();
  }

 private:
  struct Surface {
    // The image is declared before the painter, so it is made first and destroyed last.
    QImage Image{16, 16, QImage::Format_RGB32};
    QPainter Painter{&Image};
  };
  // The surface is on the heap because the base class needs its painter before the members of this
  // class exist. The base is built first, from S, and only then is S moved into FSurface; the move
  // leaves the painter at its address.
  explicit TScreenDevice(std::unique_ptr<Surface> S)
      : TPainterDevice(&S->Painter, TDeviceCaps::Screen()), FSurface(std::move(S)) {}
  std::unique_ptr<Surface> FSurface;
};

}  // namespace

// Each call makes a device of its own, which the caller owns and releases by destroying it.
std::unique_ptr<TDevice> GetDC() {
  return std::make_unique<TScreenDevice>();
}
