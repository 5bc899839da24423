#include "PatternLayout.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "PatternClipper.h"
#include "PatternOutline.h"
#include "QtBridge.h"

namespace Pattern {

namespace {

// One device pixel is a hundredth of a millimetre.
constexpr int RefDotsPerMetre = 100000;

const QImage& RefDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(RefDotsPerMetre);
    image.setDotsPerMeterY(RefDotsPerMetre);
    return image;
  }();
  return device;
}

// A glyph's outline at the reference size and its bounds, kept: every
// keystroke lays the same few letters out again.
struct TGlyphOutline {
  QPainterPath Path;
  QRectF Bounds;
  quint64 Id = 0;  // this glyph of this face, and no other
};

// A face's glyph outlines, kept with the face.
struct TGlyphTable {
  std::mutex Lock;
  QHash<quint32, TGlyphOutline> Glyphs;
};

// Bold asked of a face that has no bold: the font engine thickens its
// glyphs on the screen (by a 24th of the em across) only below 64 pixels,
// and never in their outlines, so the pattern does it here. Z003 in bold
// is bolder in the pattern too, not the same face again. (Italic asked of
// a face without one the engine slants in the outlines too.)
bool SyntheticBold(const QRawFont& Raw) {
  const QString family = Raw.familyName(), style = Raw.styleName();
  return Raw.weight() >= QFont::DemiBold && QFontDatabase::styles(family).contains(style) &&
         QFontDatabase::weight(family, style) < QFont::DemiBold;
}

QPainterPath Emboldened(const QPainterPath& Path, double Em) {
  if (Path.isEmpty()) return Path;
  // In ten-thousandths of the glyph's units, so the chords stay far finer
  // than anything the pattern is cut or checked to.
  constexpr double K = 100;
  constexpr double Tolerance = 0.05 * K;  // 10 micrometres at 2000 pt
  ClipperLib::ClipperOffset grow(2.0, Tolerance);
  grow.AddPaths(Flatten(Path, K, Tolerance), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths grown;
  grow.Execute(grown, Em / 48 * K);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const ClipperLib::Path& contour : grown) {
    if (contour.empty()) continue;
    path.moveTo(contour[0].X / K, contour[0].Y / K);
    for (size_t i = 1; i < contour.size(); ++i) path.lineTo(contour[i].X / K, contour[i].Y / K);
    path.closeSubpath();
  }
  return path;
}

// A copy (the outline is shared, not copied): the table may move its
// entries as it grows.
TGlyphOutline GlyphOutline(TGlyphTable& Table, const QRawFont& Raw, quint32 Index) {
  {
    std::lock_guard<std::mutex> lock(Table.Lock);
    auto it = Table.Glyphs.find(Index);
    if (it != Table.Glyphs.end()) return *it;
  }
  static std::atomic<quint64> lastId = 0;
  QPainterPath path = GlyphPath(Raw, Index);
  const QRectF bounds = path.boundingRect();
  std::lock_guard<std::mutex> lock(Table.Lock);
  // Another thread may have made it meanwhile: the first one made stays.
  auto it = Table.Glyphs.find(Index);
  if (it == Table.Glyphs.end()) it = Table.Glyphs.insert(Index, {std::move(path), bounds, ++lastId});
  return *it;
}

}  // namespace

std::shared_ptr<TFaceCache> FaceCache(const QRawFont& Raw) {
  // Its key is made of the face's names, so it is looked up once a glyph run.
  static std::mutex lock;
  static QHash<QString, std::shared_ptr<TFaceCache>> faces;
  const QString face = Raw.familyName() + QChar(0) + Raw.styleName() + QChar(0) +
                       QString::number(Raw.pixelSize()) + QChar(0) +
                       QString::number(Raw.weight()) + QChar(0) +
                       QString::number(static_cast<int>(Raw.style()));
  std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<TFaceCache>& cache = faces[face];
  if (!cache) cache = std::make_shared<TFaceCache>();
  return cache;
}

QPainterPath GlyphPath(const QRawFont& Raw, quint32 Index) {
  QPainterPath path = Raw.pathForGlyph(Index);
  return SyntheticBold(Raw) ? Emboldened(path, Raw.pixelSize()) : path;
}

TPatternShape::TPatternShape() = default;
TPatternShape::~TPatternShape() = default;
TPatternShape::TPatternShape(const TPatternShape&) = default;
TPatternShape& TPatternShape::operator=(const TPatternShape&) = default;

TPatternShape::TPatternShape(const TPatternSpec& Spec) : FSpec(Spec) {
  auto outline = std::make_shared<TOutline>();
  // The face as the editor's font names it, resolved the same way.
  TFont font;
  font.SetName(Spec.Face);
  font.SetStyle(Spec.Style);
  QFont base = ToQFont(font.LogFont());
  base.setPointSizeF(RefSize);
  base.setHintingPreference(QFont::PreferNoHinting);
  base.setKerning(true);
  const QFont ref(base, &RefDevice());

  const QString text = QString::fromUtf8(Spec.Text.c_str(), static_cast<int>(Spec.Text.size()));
  QTextLayout layout(text, ref, &RefDevice());
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLeadingIncluded(true);  // as the one-line path spaces its line
    line.setLineWidth(1e9);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  if (line.isValid()) {
    outline->Advance = line.naturalTextWidth();
    outline->LineHeight = line.height();
    outline->Ascent = line.ascent();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);  // overlapping letters stay filled
    // Room for every glyph's elements first: adding path after path would
    // grow the path, and copy it, once a glyph.
    std::vector<std::pair<TGlyphOutline, QPointF>> glyphs;
    int elements = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QRawFont raw = run.rawFont();
      std::shared_ptr<TFaceCache> face = FaceCache(raw);
      TGlyphTable& table = face->Part<TGlyphTable>();
      if (!outline->Face) outline->Face = std::move(face);
      const QList<quint32> indexes = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (int i = 0; i < indexes.size() && i < positions.size(); ++i) {
        glyphs.emplace_back(GlyphOutline(table, raw, indexes[i]), positions[i]);
        elements += glyphs.back().first.Path.elementCount();
      }
    }
    path.reserve(elements);
    // A cut-safe pattern replaces the line's outline with its weld.
    const bool plain = !Spec.CutSafe.On;
    if (plain) outline->Glyphs.reserve(glyphs.size());
    for (const auto& [glyph, at] : glyphs) {
      if (glyph.Path.isEmpty()) continue;
      // Moved where the line puts it in the path itself: a translated copy
      // of each glyph, made and dropped at once, would take fresh memory
      // from the system for every name of a list.
      // (Adding a path drops a lone move the path ends with.)
      int from = path.elementCount();
      if (from > 0 && path.elementAt(from - 1).type == QPainterPath::MoveToElement) --from;
      path.addPath(glyph.Path);
      for (int i = from; !at.isNull() && i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        path.setElementPositionAt(i, e.x + at.x(), e.y + at.y());
      }
      // The kept bounds moved along: the path's own would be measured anew
      // from every curve on every keystroke.
      const QRectF bounds = glyph.Bounds.translated(at);
      outline->Bounds |= bounds;
      if (plain) outline->Glyphs.push_back({bounds, glyph.Path, glyph.Id, at});
    }
    path.setFillRule(Qt::WindingFill);
    outline->Path = path;
    outline->Text = text;
    outline->CaretX.reserve(text.size() + 1);
    for (int i = 0; i <= text.size(); ++i) outline->CaretX.push_back(line.cursorToX(i));
    if (Spec.CutSafe.On) {
      MakeCutSafe(*outline, layout, Spec);
      outline->Bounds = outline->Path.boundingRect();
    }
  }
  FOutline = std::move(outline);
  *this = Resized(Spec.Size);
}

TPatternShape TPatternShape::Resized(double Size) const {
  TPatternShape copy;
  copy.FSpec = FSpec;
  copy.FSpec.Size = Size;
  copy.FOutline = FOutline;
  if (!FOutline) return copy;
  const double k = Size / RefSize;
  copy.FAdvance = FOutline->Advance * k;
  copy.FLineHeight = FOutline->LineHeight * k;
  copy.FAscent = FOutline->Ascent * k;
  if (!FOutline->Path.isEmpty()) {
    const QRectF& r = FOutline->Bounds;
    if (r.width() > 0 && r.height() > 0)
      copy.FInk = {r.left() * k, r.top() * k, r.right() * k, r.bottom() * k};
  }
  return copy;
}

void TPatternShape::Paint(QPainter& Painter, double X, double Y, const TExtent* Window) const {
  if (!FOutline || FOutline->Path.isEmpty()) return;
  const double k = FSpec.Size / RefSize;
  // A glyph wholly outside the window adds no ink inside it (a closed
  // outline winds only around points within its own bounds), so leaving it
  // out changes nothing there. The window is widened by far more than a
  // device pixel, so antialiasing at its edge is the same too.
  const QPainterPath* path = &FOutline->Path;
  QPainterPath visible;
  if (Window && !FOutline->Glyphs.empty()) {
    constexpr double Slack = 500;  // 5 mm: a pixel even at a small zoom
    const QRectF window((Window->Left - Slack - X) / k, (Window->Top - Slack - Y) / k,
                        (Window->Width() + 2 * Slack) / k, (Window->Height() + 2 * Slack) / k);
    int elements = 0, kept = 0;
    for (const auto& glyph : FOutline->Glyphs)
      if (glyph.Bounds.intersects(window)) elements += glyph.Own.elementCount(), ++kept;
    if (kept == 0) return;
    if (kept < static_cast<int>(FOutline->Glyphs.size())) {
      visible.reserve(elements);
      for (const auto& glyph : FOutline->Glyphs)
        if (glyph.Bounds.intersects(window)) visible.addPath(glyph.Placed());
      visible.setFillRule(Qt::WindingFill);
      path = &visible;
    }
  }
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, true);
  Painter.translate(X, Y);
  Painter.scale(k, k);
  Painter.setPen(Qt::NoPen);
  Painter.fillPath(*path, ToQColor(ColorToRGB(FSpec.Color)));
  Painter.restore();
}

bool TPatternShape::InkIn(const TExtent& Window, double X, double Y) const {
  if (!FOutline || FOutline->Path.isEmpty() || Window.Empty()) return false;
  const double k = FSpec.Size / RefSize;
  const QRectF window((Window.Left - X) / k, (Window.Top - Y) / k, Window.Width() / k,
                      Window.Height() / k);
  if (!FOutline->Bounds.intersects(window)) return false;
  if (FOutline->Glyphs.empty()) return FOutline->Path.intersects(window);
  for (const auto& glyph : FOutline->Glyphs)
    if (glyph.Bounds.intersects(window) && glyph.Placed().intersects(window)) return true;
  return false;
}

std::string TPatternShape::LetterAt(double X) const {
  return LetterPlaceAt(X).Letter;
}

TPatternShape::TLetterPlace TPatternShape::LetterPlaceAt(double X) const {
  TLetterPlace place;
  if (!FOutline || FOutline->Text.isEmpty()) return place;
  const QString& text = FOutline->Text;
  const std::vector<double>& caret = FOutline->CaretX;
  const double x = X * RefSize / FSpec.Size;
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < text.size() && i + 1 < static_cast<int>(caret.size()); ++i) {
    if (text[i].isSpace() || text[i].isLowSurrogate()) continue;
    const double a = std::min(caret[i], caret[i + 1]), b = std::max(caret[i], caret[i + 1]);
    const double d = x < a ? a - x : x > b ? x - b : 0;
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  if (best < 0) return place;
  const int n = text[best].isHighSurrogate() && best + 1 < text.size() ? 2 : 1;
  place.Offset = best;
  place.Letter = text.mid(best, n).toStdString();
  for (int i = 0; i <= best; ++i)
    if (!text[i].isLowSurrogate()) ++place.Number;
  return place;
}

TSheetPlan PlanSheets(const TPatternShape& Shape, const TSheetFrame& Frame) {
  TSheetPlan plan;
  plan.Frame = Frame;
  const double w = Frame.TextWidth(), h = Frame.TextHeight();
  plan.StepX = w - SheetOverlap;
  plan.StepY = h - SheetOverlap;
  // A name of spaces has no ink: its line stands where the one-line path puts it.
  const TExtent ink = Shape.HasInk() ? Shape.Ink() : TExtent{0, 0, Shape.Advance(), 0};
  const double needW = ink.Width() + 2 * InkPad, needH = ink.Height() + 2 * InkPad;
  auto count = [](double Need, double Room, double Step) {
    if (Need <= Room) return 1;
    return static_cast<int>(std::ceil((Need - SheetOverlap) / Step - 1e-9));
  };
  plan.Columns = count(needW, w, plan.StepX);
  plan.Rows = count(needH, h, plan.StepY);
  const double joinedW = plan.Columns * w - (plan.Columns - 1) * SheetOverlap;
  const double joinedH = plan.Rows * h - (plan.Rows - 1) * SheetOverlap;
  if (plan.Columns == 1 && !Shape.HasInk()) {
    plan.LineX = (w - Shape.Advance()) / 2;
  } else {
    plan.LineX = (joinedW - ink.Width()) / 2 - ink.Left;
  }
  if (plan.Rows == 1) {
    // The line's top on the text rectangle's top, unless the ink would leave it.
    plan.LineY = std::min(std::max(0.0, InkPad - ink.Top), h - InkPad - ink.Bottom);
  } else {
    plan.LineY = (joinedH - ink.Height()) / 2 - ink.Top;
  }
  // A place the ink does not reach would print a blank sheet.
  if (plan.Count() > 1 && Shape.HasInk()) {
    std::vector<int> made;
    for (int i = 0; i < plan.Count(); ++i) {
      const TExtent window{plan.WindowX(i), plan.WindowY(i), plan.WindowX(i) + w, plan.WindowY(i) + h};
      if (Shape.InkIn(window, plan.LineX, plan.LineY)) made.push_back(i);
    }
    if (!made.empty() && static_cast<int>(made.size()) < plan.Count()) plan.Made = std::move(made);
  }
  return plan;
}

int TSheetPlan::SheetAt(int Column, int Row) const {
  if (Column < 0 || Row < 0 || Column >= Columns || Row >= Rows) return -1;
  const int place = Row * Columns + Column;
  if (Made.empty()) return place;
  const auto it = std::lower_bound(Made.begin(), Made.end(), place);
  return it != Made.end() && *it == place ? static_cast<int>(it - Made.begin()) : -1;
}

double SizeForLength(const TPatternShape& Shape, double Length) {
  const TPatternShape one = Shape.Resized(1);
  if (!one.HasInk()) return 0;
  return std::clamp(Length / one.Ink().Width(), MinSize, MaxSize);
}

double FitSize(const TPatternShape& Shape, const TSheetFrame& Frame,
               const std::function<bool(double Size)>& OneLine) {
  const TPatternShape one = Shape.Resized(1);
  if (!one.HasInk()) return 0;
  const double w = Frame.TextWidth() - 2 * InkPad, h = Frame.TextHeight() - 2 * InkPad;
  double size = std::floor(std::min({w / one.Ink().Width(), w / std::max(one.Advance(), 1e-9),
                                     h / one.Ink().Height()}));
  size = std::clamp(size, MinSize, MaxSize);
  auto fits = [&](double S) {
    const TPatternShape shape = Shape.Resized(S);
    if (PlanSheets(shape, Frame).Count() != 1 || shape.Advance() > Frame.TextWidth()) return false;
    return !OneLine || S > MaxEditorSize || OneLine(S);
  };
  while (size > MinSize && !fits(size)) size -= 1;
  return size;
}

namespace {
std::string Printf(const char* Format, double A, double B = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, Format, A, B);
  return buffer;
}
}  // namespace

std::string FormatSize(double Width, double Height, TLengthUnit Unit) {
  const double u = UnitLength(Unit);
  return Printf(Unit == luInches ? "%.2f \u00d7 %.2f in" : "%.1f \u00d7 %.1f mm", Width / u,
                Height / u);
}

std::string FormatLength(double Length, TLengthUnit Unit) {
  return Printf(Unit == luInches ? "%.2f in" : "%.1f mm", Length / UnitLength(Unit));
}

std::string FormatPoints(double Size) {
  if (std::abs(Size - std::round(Size)) < 1e-6) return Printf("%.0f", Size);
  return Printf("%.1f", Size);
}

}  // namespace Pattern
