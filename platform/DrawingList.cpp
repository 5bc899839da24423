/*
 * Records what a QPainter draws as a list of operations and plays the list on another painter. The
 * painter drives TDrawingListEngine, which turns state changes and drawing calls into small
 * structs and appends them to the current list in the order they come; Take hands that list over
 * and starts an empty one. Play walks the list in the same order, since a drawing operation relies
 * on the state operations before it. Recorded transforms and clips are combined with those the
 * target painter already has, and its state is restored at the end.
 */
#include "DrawingList.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTextItem>

#include <type_traits>
#include <variant>

namespace {

// The painter's state as the recording engine was told it: only what the
// flags name is set again when played.
struct TStateOp {
  // Says which of the fields below count. The others hold defaults that were never read from the
  // painter and must not be applied.
  QPaintEngine::DirtyFlags Flags;
  QPen Pen;
  QBrush Brush;
  QPointF BrushOrigin;
  QBrush Background;
  Qt::BGMode BackgroundMode = Qt::TransparentMode;
  QTransform Transform;
  bool ClipEnabled = false;
  QRegion ClipRegion;
  QPainterPath ClipPath;
  Qt::ClipOperation ClipOperation = Qt::NoClip;
  QPainter::RenderHints Hints;
  QPainter::CompositionMode Composition = QPainter::CompositionMode_SourceOver;
  qreal Opacity = 1;
};

struct TPathOp {
  QPainterPath Path;
};
struct TPolygonOp {
  QPolygonF Points;
  QPaintEngine::PolygonDrawMode Mode;
  // Tells which overload was called, with integer or floating coordinates. Both are stored as
  // floating point, and playing goes back to the overload of the same kind, because Qt may treat
  // the two differently.
  bool Integer;
};
struct TRectsOp {
  std::vector<QRectF> Rects;
  bool Integer;
};
struct TLinesOp {
  std::vector<QLineF> Lines;
  bool Integer;
};
struct TEllipseOp {
  QRectF Box;
  bool Integer;
};
struct TPointsOp {
  QPolygonF Points;
  bool Integer;
};
struct TPixmapOp {
  QRectF Target;
  QPixmap Pixmap;
  QRectF Source;
};
struct TTiledOp {
  QRectF Target;
  QPixmap Pixmap;
  QPointF Offset;
};
struct TImageOp {
  QRectF Target;
  QImage Image;
  QRectF Source;
  Qt::ImageConversionFlags Flags;
};
// A run of text at its baseline. A font given in points keeps the pixel
// size it had where it was drawn, whatever the resolution it is played on.
struct TTextOp {
  QPointF Baseline;
  QString Text;
  QFont Font;
  qreal PixelSize = 0;  // 0: the font has a pixel size of its own
};

// Position and size carry over unchanged, so toRect gives the same rectangle back when played: x
// 2, y 3, width 10, height 5 stays just that.
QRectF RectOf(const QRect& R) {
  return QRectF(R);
}

}  // namespace

// Play picks its action by the type held here. Its chain of type tests has no final else, so a
// type added to this variant without a branch there would compile and draw nothing.
struct TDrawingList::TOp {
  std::variant<TStateOp, TPathOp, TPolygonOp, TRectsOp, TLinesOp, TEllipseOp, TPointsOp,
               TPixmapOp, TTiledOp, TImageOp, TTextOp>
      Op;
};

// ---- Recording ------------------------------------------------------------------

class TDrawingListEngine : public QPaintEngine {
 public:
  // With all features claimed, the painter passes on transforms, brushes, clips and opacity as
  // they are, instead of emulating them with simpler drawing that would be recorded in their
  // place.
  TDrawingListEngine() : QPaintEngine(AllFeatures), FList(std::make_shared<TDrawingList>()) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }

  std::shared_ptr<const TDrawingList> Take() {
    std::shared_ptr<const TDrawingList> done = std::move(FList);
    // The move leaves FList null, and Add uses it unchecked, so a new list must follow at once. It
    // also keeps later recording out of the list already handed over, which is shared as const.
    FList = std::make_shared<TDrawingList>();
    return done;
  }

  void updateState(const QPaintEngineState& S) override {
    TStateOp op;
    op.Flags = S.state();
    const auto f = op.Flags;
    if (f & DirtyPen) op.Pen = S.pen();
    if (f & DirtyBrush) op.Brush = S.brush();
    if (f & DirtyBrushOrigin) op.BrushOrigin = S.brushOrigin();
    if (f & DirtyBackground) op.Background = S.backgroundBrush();
    if (f & DirtyBackgroundMode) op.BackgroundMode = S.backgroundMode();
    if (f & DirtyTransform) op.Transform = S.transform();
    if (f & DirtyClipEnabled) op.ClipEnabled = S.isClipEnabled();
    if (f & DirtyClipRegion) op.ClipRegion = S.clipRegion();
    if (f & DirtyClipPath) op.ClipPath = S.clipPath();
    // One operation serves both kinds of clip, so it is read when either has changed.
    if (f & (DirtyClipRegion | DirtyClipPath)) op.ClipOperation = S.clipOperation();
    if (f & DirtyHints) op.Hints = S.renderHints();
    if (f & DirtyCompositionMode) op.Composition = S.compositionMode();
    if (f & DirtyOpacity) op.Opacity = S.opacity();
    // The font is taken with each run of text.
    if (f & ~DirtyFont) Add(std::move(op));
  }

  void drawPath(const QPainterPath& Path) override { Add(TPathOp{Path}); }
  void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override {
    Add(TPolygonOp{QPolygonF(QList<QPointF>(Points, Points + Count)), Mode, false});
  }
  void drawPolygon(const QPoint* Points, int Count, PolygonDrawMode Mode) override {
    QPolygonF p;
    p.reserve(Count);
    for (int i = 0; i < Count; ++i) p.append(QPointF(Points[i]));
    Add(TPolygonOp{std::move(p), Mode, true});
  }
  void drawRects(const QRectF* Rects, int Count) override {
    Add(TRectsOp{std::vector<QRectF>(Rects, Rects + Count), false});
  }
  void drawRects(const QRect* Rects, int Count) override {
    std::vector<QRectF> r;
    r.reserve(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) r.push_back(RectOf(Rects[i]));
    Add(TRectsOp{std::move(r), true});
  }
  void drawLines(const QLineF* Lines, int Count) override {
    Add(TLinesOp{std::vector<QLineF>(Lines, Lines + Count), false});
  }
  void drawLines(const QLine* Lines, int Count) override {
    std::vector<QLineF> l;
    l.reserve(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) l.push_back(QLineF(Lines[i]));
    Add(TLinesOp{std::move(l), true});
  }
  void drawEllipse(const QRectF& Box) override { Add(TEllipseOp{Box, false}); }
  void drawEllipse(const QRect& Box) override { Add(TEllipseOp{RectOf(Box), true}); }
  void drawPoints(const QPointF* Points, int Count) override {
    Add(TPointsOp{QPolygonF(QList<QPointF>(Points, Points + Count)), false});
  }
  void drawPoints(const QPoint* Points, int Count) override {
    QPolygonF p;
    p.reserve(Count);
    for (int i = 0; i < Count; ++i) p.append(QPointF(Points[i]));
    Add(TPointsOp{std::move(p), true});
  }
  void drawPixmap(const QRectF& R, const QPixmap& Pixmap, const QRectF& Source) override {
    Add(TPixmapOp{R, Pixmap, Source});
  }
  void drawTiledPixmap(const QRectF& R, const QPixmap& Pixmap, const QPointF& Offset) override {
    Add(TTiledOp{R, Pixmap, Offset});
  }
  void drawImage(const QRectF& R, const QImage& Image, const QRectF& Source,
                 Qt::ImageConversionFlags Flags) override {
    Add(TImageOp{R, Image, Source, Flags});
  }
  void drawTextItem(const QPointF& P, const QTextItem& Item) override {
    const QString text = Item.text();
    if (text.isEmpty()) {
      // Glyphs without their characters: drawn as outlines.
      QPaintEngine::drawTextItem(P, Item);
      return;
    }
    TTextOp op{P, text, Item.font(), 0};
    // Underline and the other lines are drawn by the painter as lines of
    // their own.
    op.Font.setUnderline(false);
    op.Font.setOverline(false);
    op.Font.setStrikeOut(false);
    // Every property as the run had it: a family or weight the font only
    // inherited would otherwise give way to the painter's own when played.
    op.Font.setResolveMask(QFont::AllPropertiesResolved);
    // A font set in points reports a pixel size of -1, so the real size is measured here. For
    // example, 12 points at 96 dots per inch is noted as 16 pixels.
    if (op.Font.pixelSize() <= 0) op.PixelSize = QRawFont::fromFont(Item.font()).pixelSize();
    Add(std::move(op));
  }

 private:
  template <typename T>
  void Add(T&& Op) {
    FList->FOps.push_back(TDrawingList::TOp{std::forward<T>(Op)});
  }
  std::shared_ptr<TDrawingList> FList;
};

// ---- The device -----------------------------------------------------------------

namespace {
// A picture's own measures, which the list's device shares.
const QPicture& Reference() {
  static const QPicture picture;
  return picture;
}
}  // namespace

TDrawingListDevice::TDrawingListDevice() : FEngine(std::make_unique<TDrawingListEngine>()) {}
TDrawingListDevice::~TDrawingListDevice() = default;

QPaintEngine* TDrawingListDevice::paintEngine() const {
  return FEngine.get();
}

int TDrawingListDevice::devType() const {
  return QInternal::UnknownDevice;
}

std::shared_ptr<const TDrawingList> TDrawingListDevice::Take() {
  return FEngine->Take();
}

int TDrawingListDevice::metric(PaintDeviceMetric Metric) const {
  const QPicture& ref = Reference();
  switch (Metric) {
    // The list has no bounds of its own, so it reports no size. Its resolution does matter, since
    // the painter sizes fonts given in points by it.
    case PdmWidth:
    case PdmHeight:
    case PdmWidthMM:
    case PdmHeightMM:
      return 0;
    case PdmNumColors:
      return ref.colorCount();
    case PdmDepth:
      return ref.depth();
    case PdmDpiX:
      return ref.logicalDpiX();
    case PdmDpiY:
      return ref.logicalDpiY();
    case PdmPhysicalDpiX:
      return ref.physicalDpiX();
    case PdmPhysicalDpiY:
      return ref.physicalDpiY();
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      // Qt divides this value by the same scale to get a fractional ratio, so it stands for 1 and
      // has to agree with the plain ratio above.
      return static_cast<int>(devicePixelRatioFScale());
    default:
      return 0;
  }
}

// ---- Playing --------------------------------------------------------------------

TDrawingList::TDrawingList() = default;
// Defined here because destroying the operations needs the complete TOp, which only this file has.
TDrawingList::~TDrawingList() = default;

bool TDrawingList::Empty() const {
  return FOps.empty();
}

size_t TDrawingList::Size() const {
  return FOps.size();
}

// Leaves the painter as it was found, and the list too, so one list can be played any number of
// times. Everything is placed relative to the transform and clip the painter has on entry.
void TDrawingList::Play(QPainter& P) const {
  P.save();
  const QTransform base = P.worldTransform();
  const qreal dpiY = P.device() ? P.device()->logicalDpiY() : 96;
  // A clip the painter came with stays: the list's own clip is drawn inside
  // it, and taking the list's clip away leaves it.
  const bool outer = P.hasClipping();
  // The painter gives its clip in logical coordinates. Mapping it through the entry transform
  // yields device coordinates, which stay valid whatever transform the list sets later.
  const QRegion outerClip = outer ? base.map(P.clipRegion()) : QRegion();
  auto backToOuter = [&] {
    const QTransform t = P.worldTransform();
    // A clip is read through the transform in force when it is set, so the stored device region
    // needs the identity. The transform of the moment is put back afterwards for the operations
    // that follow.
    P.setWorldTransform(QTransform());
    P.setClipRegion(outerClip, Qt::ReplaceClip);
    P.setWorldTransform(t);
  };
  for (const TOp& op : FOps) {
    std::visit(
        [&](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, TStateOp>) {
            // A copy, because the clip flags may be taken out below.
            auto f = o.Flags;
            if (f & QPaintEngine::DirtyPen) P.setPen(o.Pen);
            if (f & QPaintEngine::DirtyBrush) P.setBrush(o.Brush);
            if (f & QPaintEngine::DirtyBrushOrigin) P.setBrushOrigin(o.BrushOrigin);
            if (f & QPaintEngine::DirtyBackground) P.setBackground(o.Background);
            if (f & QPaintEngine::DirtyBackgroundMode) P.setBackgroundMode(o.BackgroundMode);
            // The recorded transform acts first and the painter's own second. With a recorded
            // shift of 10 to the right and a painter scaled by 2, the point (1, 1) goes to (11, 1)
            // and then to (22, 2). This has to come before the clips below, which are set through
            // it.
            if (f & QPaintEngine::DirtyTransform) P.setWorldTransform(o.Transform * base);
            Qt::ClipOperation clipOp = o.ClipOperation;
            // Replacing the clip outright would lose the outer one, so the clip is first reset to
            // the outer one and then intersected. Say the outer clip spans 0 to 100, the list's
            // last clip 20 to 50 and its new one 60 to 90: after the reset the result is 60 to 90,
            // while intersecting directly would leave nothing. A recorded intersection needs no
            // reset, as it can only narrow what is there.
            if (outer && (f & (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath)) &&
                clipOp != Qt::IntersectClip) {
              backToOuter();
              clipOp = Qt::IntersectClip;
              // Removing the list's clip means the outer clip alone, which the reset has already
              // set, so there is nothing left to apply.
              if (o.ClipOperation == Qt::NoClip)
                f &= ~QPaintEngine::DirtyFlags(QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath);
            }
            if (f & QPaintEngine::DirtyClipEnabled) {
              if (!outer)
                P.setClipping(o.ClipEnabled);
              else if (!o.ClipEnabled)
                backToOuter();
            }
            if (f & QPaintEngine::DirtyClipRegion) P.setClipRegion(o.ClipRegion, clipOp);
            if (f & QPaintEngine::DirtyClipPath) P.setClipPath(o.ClipPath, clipOp);
            if (f & QPaintEngine::DirtyHints) {
              // setRenderHints only adds or removes the hints it is given. Clearing the ones not
              // recorded first makes the set exact; otherwise antialiasing already on in the
              // target painter would stay on.
              P.setRenderHints(~o.Hints, false);
              P.setRenderHints(o.Hints, true);
            }
            if (f & QPaintEngine::DirtyCompositionMode) P.setCompositionMode(o.Composition);
            if (f & QPaintEngine::DirtyOpacity) P.setOpacity(o.Opacity);
          } else if constexpr (std::is_same_v<T, TPathOp>) {
            P.drawPath(o.Path);
          } else if constexpr (std::is_same_v<T, TPolygonOp>) {
            if (o.Integer) {
              // The points came from integers, so converting them back loses nothing.
              const QPolygon q = o.Points.toPolygon();
              switch (o.Mode) {
                case QPaintEngine::PolylineMode:
                  P.drawPolyline(q);
                  break;
                case QPaintEngine::ConvexMode:
                  P.drawConvexPolygon(q);
                  break;
                case QPaintEngine::WindingMode:
                  P.drawPolygon(q, Qt::WindingFill);
                  break;
                // Covers the odd-even mode, the one not named above.
                default:
                  P.drawPolygon(q, Qt::OddEvenFill);
              }
            } else {
              switch (o.Mode) {
                case QPaintEngine::PolylineMode:
                  P.drawPolyline(o.Points);
                  break;
                case QPaintEngine::ConvexMode:
                  P.drawConvexPolygon(o.Points);
                  break;
                case QPaintEngine::WindingMode:
                  P.drawPolygon(o.Points, Qt::WindingFill);
                  break;
                default:
                  P.drawPolygon(o.Points, Qt::OddEvenFill);
              }
            }
          } else if constexpr (std::is_same_v<T, TRectsOp>) {
            if (o.Integer) {
              std::vector<QRect> r;
              r.reserve(o.Rects.size());
              for (const QRectF& x : o.Rects) r.push_back(x.toRect());
              P.drawRects(r.data(), static_cast<int>(r.size()));
            } else {
              P.drawRects(o.Rects.data(), static_cast<int>(o.Rects.size()));
            }
          } else if constexpr (std::is_same_v<T, TLinesOp>) {
            if (o.Integer) {
              std::vector<QLine> l;
              l.reserve(o.Lines.size());
              for (const QLineF& x : o.Lines) l.push_back(x.toLine());
              P.drawLines(l.data(), static_cast<int>(l.size()));
            } else {
              P.drawLines(o.Lines.data(), static_cast<int>(o.Lines.size()));
            }
          } else if constexpr (std::is_same_v<T, TEllipseOp>) {
            if (o.Integer)
              P.drawEllipse(o.Box.toRect());
            else
              P.drawEllipse(o.Box);
          } else if constexpr (std::is_same_v<T, TPointsOp>) {
            if (o.Integer)
              P.drawPoints(o.Points.toPolygon());
            else
              P.drawPoints(o.Points);
          } else if constexpr (std::is_same_v<T, TPixmapOp>) {
            P.drawPixmap(o.Target, o.Pixmap, o.Source);
          } else if constexpr (std::is_same_v<T, TTiledOp>) {
            P.drawTiledPixmap(o.Target, o.Pixmap, o.Offset);
          } else if constexpr (std::is_same_v<T, TImageOp>) {
            P.drawImage(o.Target, o.Image, o.Source, o.Flags);
          } else if constexpr (std::is_same_v<T, TTextOp>) {
            if (o.PixelSize > 0) {
              // The same pixels on any device: points at its resolution.
              QFont font = o.Font;
              // The painter turns points into pixels by its device's resolution, and this cancels
              // that out. A run noted at 16 pixels gets 1.92 points at 600 dots per inch, which is
              // 16 pixels again; at 96 it gets 12 points. The painter's transform still scales the
              // text like everything else.
              font.setPointSizeF(o.PixelSize * 72 / dpiY);
              P.setFont(font);
            } else {
              P.setFont(o.Font);
            }
            P.drawText(o.Baseline, o.Text);
          }
        },
        op.Op);
  }
  // Also undoes the fonts set for the text runs and any clip or transform the list left behind.
  P.restore();
}

QPicture TDrawingList::ToPicture() const {
  QPicture picture;
  QPainter painter(&picture);
  Play(painter);
  // The picture is complete only once its painter has ended, and it must not be returned while
  // still being painted on.
  painter.end();
  return picture;
}
