// Any face made cut-safe: its letters welded together, a rail along the
// baseline, every part still loose bridged to the rest, and the pattern
// faces' wings for "." and "/". All of it in Clipper's integer micrometres
// at the pattern's own size, since the saw's widths do not scale with it.
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "PatternClipper.h"
#include "PatternGeometry.h"
#include "PatternOutline.h"

namespace Pattern {

namespace CL = ClipperLib;

namespace {

CL::IntPoint At(double X, double Y) { return CL::IntPoint(std::llround(X), std::llround(Y)); }

// The face whose wings every other face borrows.
const char* const WingFace = "Kerfline";
// A bridge is this much wider than the narrowest bridge, so that rounding
// never leaves it narrower, and little more, so that it reads as a bridge.
constexpr double BridgeWidening = 1.1;
// Chords of the outlines welded: well inside the 0.1 mm in which the
// preview, the print and the export agree, and far fewer than the export's.
constexpr double WeldTolerance = 3 * ChordTolerance;
// Offsets' arcs are no coarser than this.
constexpr double ArcTolerance = WeldTolerance;
// Joints are made this much wider than the bridge, against rounding.
constexpr double Slack = 1.03;
// The rail's default height, as a share of the cap height.
constexpr double RailShare = 0.12;

CL::Paths Offset(const CL::Paths& Paths, double Delta) {
  if (Paths.empty()) return {};
  CL::ClipperOffset offset(2.0, std::max(ArcTolerance, std::abs(Delta) / 40));
  offset.AddPaths(Paths, CL::jtRound, CL::etClosedPolygon);
  CL::Paths out;
  offset.Execute(out, Delta);
  return out;
}

CL::Paths Combine(const CL::Paths& A, const CL::Paths& B, CL::ClipType Type) {
  CL::Clipper c;
  c.AddPaths(A, CL::ptSubject, true);
  c.AddPaths(B, CL::ptClip, true);
  CL::Paths out;
  c.Execute(Type, out, CL::pftNonZero, CL::pftNonZero);
  return out;
}

CL::Paths Union(const CL::Paths& A) {
  CL::Clipper c;
  c.AddPaths(A, CL::ptSubject, true);
  CL::Paths out;
  c.Execute(CL::ctUnion, out, CL::pftNonZero, CL::pftNonZero);
  return out;
}

void Translate(CL::Paths& Paths, CL::cInt Dx, CL::cInt Dy) {
  for (CL::Path& p : Paths)
    for (CL::IntPoint& q : p) q.X += Dx, q.Y += Dy;
}

struct TBox {
  CL::cInt Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty = true;
  void Add(const CL::Paths& Paths) {
    for (const CL::Path& p : Paths)
      for (const CL::IntPoint& q : p) {
        if (Empty) Left = Right = q.X, Top = Bottom = q.Y, Empty = false;
        Left = std::min(Left, q.X), Right = std::max(Right, q.X);
        Top = std::min(Top, q.Y), Bottom = std::max(Bottom, q.Y);
      }
  }
};

struct TInterval {
  double Lo, Hi;
};

// Where the line X = At (Vertical) or Y = At crosses the polygons' inside,
// as sorted intervals (the polygons do not cross themselves).
std::vector<TInterval> Crossings(const CL::Paths& Paths, double At, bool Vertical) {
  std::vector<double> xs;
  for (const CL::Path& p : Paths)
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      const double ax = static_cast<double>(Vertical ? p[j].Y : p[j].X);
      const double ay = static_cast<double>(Vertical ? p[j].X : p[j].Y);
      const double bx = static_cast<double>(Vertical ? p[i].Y : p[i].X);
      const double by = static_cast<double>(Vertical ? p[i].X : p[i].Y);
      if ((ay <= At) == (by <= At)) continue;
      xs.push_back(ax + (At - ay) * (bx - ax) / (by - ay));
    }
  std::sort(xs.begin(), xs.end());
  std::vector<TInterval> out;
  for (size_t i = 0; i + 1 < xs.size(); i += 2) out.push_back({xs[i], xs[i + 1]});
  return out;
}

// A glyph at the pattern's size, from its origin on the baseline, its
// hairlines thickened to the bridge and its thin parts made stout enough
// for it.
struct TGlyphInk {
  CL::Paths Ink;
  // What half the bridge a little over and under leaves of it: the pattern's
  // check needs only the few places where letters, rail and bridges meet.
  CL::Paths CoreOver, CoreUnder;
  TBox Box;
  QString Key;  // the cache's, which the welds' cache builds on
};

// The parts of a piece as separate polygon sets, each outer with its holes.
void CollectPieces(const CL::PolyNode& Node, std::vector<CL::Paths>& Out);

std::vector<CL::Paths> PiecesOf(const CL::Paths& Paths, double Delta = 0) {
  CL::PolyTree tree;
  if (Delta != 0) {
    CL::ClipperOffset offset(2.0, std::max(ArcTolerance, std::abs(Delta) / 40));
    offset.AddPaths(Paths, CL::jtRound, CL::etClosedPolygon);
    offset.Execute(tree, Delta);
  } else {
    CL::Clipper c;
    c.AddPaths(Paths, CL::ptSubject, true);
    c.Execute(CL::ctUnion, tree, CL::pftNonZero, CL::pftNonZero);
  }
  std::vector<CL::Paths> pieces;
  CollectPieces(tree, pieces);
  return pieces;
}

bool Touch(const CL::Paths& A, const CL::Paths& B) {
  return !Combine(A, B, CL::ctIntersection).empty();
}

CL::Paths Thickened(const CL::Paths& Ink, double Half, double Reach) {
  // A joint the saw would break, found as the cut check finds it: each part
  // a disc of the bridge's width leaves (a core) grown back on its own, and
  // the ink outside them that touches two. Only those joints grow by half
  // the bridge; corners and the tips of strokes stay as drawn. A joint just
  // at the bridge, or a core just at it, may count either way in the check,
  // whose chords are coarser: the caller looks a little above and below.
  const double reach = Reach;
  const double slack = std::max(2 * ChordTolerance, Half / 10);
  const std::vector<CL::Paths> cores = PiecesOf(Ink, -reach);
  if (cores.size() < 2) return Ink;
  std::vector<CL::Paths> solid;
  CL::Paths opened;
  for (const CL::Paths& core : cores) {
    solid.push_back(Offset(core, reach + slack));
    opened.insert(opened.end(), solid.back().begin(), solid.back().end());
  }
  const CL::Paths thin = Combine(Ink, Union(opened), CL::ctDifference);
  CL::Paths grown;
  for (const CL::Paths& part : PiecesOf(thin)) {
    const CL::Paths near = Offset(part, 2 * slack);
    int touching = 0;
    for (const CL::Paths& s : solid)
      if (Touch(near, s) && ++touching >= 2) break;
    if (touching < 2) continue;
    const CL::Paths g = Offset(part, Half);
    grown.insert(grown.end(), g.begin(), g.end());
  }
  if (grown.empty()) return Ink;
  grown.insert(grown.end(), Ink.begin(), Ink.end());
  return Union(grown);
}

// Shared, so that a glyph in use outlives the cache's growing or clearing.
// A part of a letter thinner than the bridge everywhere would leave nothing
// the saw spares: it grows all round, by as little as lets a disc of the
// bridge (a little over, against rounding) fit inside it.
CL::Paths Stouter(const CL::Paths& Ink, double Half) {
  const double reach = Half * Slack;
  std::vector<CL::Paths> parts = PiecesOf(Ink);
  bool grew = false;
  for (CL::Paths& part : parts) {
    if (!PiecesOf(part, -reach).empty()) continue;
    double lo = 0, hi = reach;
    for (int i = 0; i < 7; ++i) {
      const double mid = (lo + hi) / 2;
      (PiecesOf(Offset(part, mid), -reach).empty() ? lo : hi) = mid;
    }
    part = Offset(part, hi + ChordTolerance);
    grew = true;
  }
  if (!grew) return Ink;
  CL::Paths all;
  for (const CL::Paths& part : parts) all.insert(all.end(), part.begin(), part.end());
  return Union(all);
}

std::shared_ptr<const TGlyphInk> GlyphInk(const QRawFont& Raw, quint32 Index, const QPainterPath& Outline,
                                          double K, double Bridge) {
  static QHash<QString, std::shared_ptr<const TGlyphInk>> cache;
  const QString key = Raw.familyName() + QChar(0) + Raw.styleName() + QChar(0) +
                      QString::number(Raw.pixelSize()) + QChar(0) + QString::number(Raw.weight()) +
                      QChar(0) + QString::number(static_cast<int>(Raw.style())) + QChar(0) +
                      QString::number(Index) + QChar(0) + QString::number(K, 'g', 10) + QChar(0) +
                      QString::number(Bridge);
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  if (cache.size() > 4000) cache.clear();  // a long session of sizes and faces
  auto made = std::make_shared<TGlyphInk>();
  TGlyphInk& ink = *made;
  ink.Key = key;
  ink.Ink = Union(Flatten(Outline, K, WeldTolerance));
  if (!ink.Ink.empty()) {
    ink.Ink = Stouter(Thickened(ink.Ink, Bridge * GeoPerUnit / 2, Bridge * GeoPerUnit / 2),
                      Bridge * GeoPerUnit / 2);
    ink.CoreOver = Offset(ink.Ink, -Bridge * GeoPerUnit / 2 * Slack);
    ink.CoreUnder = Offset(ink.Ink, -Bridge * GeoPerUnit / 2 / Slack);
    ink.Box.Add(ink.Ink);
  }
  cache.insert(key, made);
  return made;
}

// How far B must move left, at most Limit, for its ink to reach into A's by
// Overlap where they first meet, for faces whose letters are made to touch.
// Only where they meet over a short stretch (Local, or half their common
// height): two stems side by side would fuse along their length into one
// slab, so such letters keep the face's spacing and the rail holds them. 0
// when they do not meet so.
double WeldShift(const CL::Paths& A, const CL::Paths& B, double Overlap, double Local, double Limit) {
  TBox a, b;
  a.Add(A);
  b.Add(B);
  if (a.Empty || b.Empty) return 0;
  const double top = static_cast<double>(std::max(a.Top, b.Top));
  const double bottom = static_cast<double>(std::min(a.Bottom, b.Bottom));
  if (bottom <= top) return 0;
  const int rows = std::clamp(static_cast<int>((bottom - top) / std::max(Overlap / 4, 1.0)), 16, 400);
  const double row = (bottom - top) / rows;
  std::vector<double> gaps;
  gaps.reserve(rows);
  double touch = std::numeric_limits<double>::infinity();
  for (int i = 0; i < rows; ++i) {
    const double y = top + row * (i + 0.5);
    const std::vector<TInterval> ia = Crossings(A, y, false), ib = Crossings(B, y, false);
    if (ia.empty() || ib.empty()) continue;
    const double gap = ib.front().Lo - ia.back().Hi;
    gaps.push_back(gap);
    touch = std::min(touch, gap);
  }
  if (!std::isfinite(touch) || touch < 0 || touch > Limit) return 0;
  // Meeting over most of their common height is two stems side by side.
  const double meet = std::count_if(gaps.begin(), gaps.end(), [&](double G) { return G <= touch + Overlap; }) * row;
  if (meet > std::max(Local, 0.5 * (bottom - top))) return 0;
  return std::min(touch + Overlap, Limit);
}

// A rectangle from (X0, Y0) to (X1, Y1), any corners.
CL::Path Rect(double X0, double Y0, double X1, double Y1) {
  const CL::cInt l = std::llround(std::min(X0, X1)), r = std::llround(std::max(X0, X1));
  const CL::cInt t = std::llround(std::min(Y0, Y1)), b = std::llround(std::max(Y0, Y1));
  CL::Path rect{{l, t}, {r, t}, {r, b}, {l, b}};
  if (!CL::Orientation(rect)) CL::ReversePath(rect);
  return rect;
}

// Outer nodes at any depth, each with its holes.
void CollectPieces(const CL::PolyNode& Node, std::vector<CL::Paths>& Out) {
  for (const CL::PolyNode* child : Node.Childs) {
    if (!child->IsHole()) {
      CL::Paths piece{child->Contour};
      for (const CL::PolyNode* hole : child->Childs) piece.push_back(hole->Contour);
      Out.push_back(std::move(piece));
    }
    CollectPieces(*child, Out);
  }
}

double PieceArea(const CL::Paths& Piece) {
  double a = 0;
  for (size_t i = 0; i < Piece.size(); ++i) a += (i == 0 ? 1 : -1) * std::abs(CL::Area(Piece[i]));
  return a;
}

// A vertical bar from piece Self to the nearest ink below or above it that
// crosses no other piece on its way; empty when there is none.
CL::Path VerticalBridge(const std::vector<CL::Paths>& Pieces, size_t Self, double Width, double Bite) {
  const CL::Paths& island = Pieces[Self];
  TBox box;
  box.Add(island);
  const double cx = (box.Left + box.Right) / 2.0, span = static_cast<double>(box.Right - box.Left);
  const double half = Width / 2;
  double bestLength = std::numeric_limits<double>::infinity();
  CL::Path best;
  for (int k = 0; k <= 8; ++k) {
    // From the centre outward, both ways.
    for (const int side : {1, -1}) {
      if (k == 0 && side < 0) continue;
      const double x = cx + side * k * span / 18;
      const std::vector<TInterval> own = Crossings(island, x, true);
      if (own.empty()) continue;
      std::vector<std::vector<TInterval>> other(Pieces.size());
      for (size_t j = 0; j < Pieces.size(); ++j)
        if (j != Self) other[j] = Crossings(Pieces[j], x, true);
      for (const bool down : {true, false}) {
        // y grows downward: below the island is a larger y.
        const TInterval from = down ? own.back() : own.front();
        const double edge = down ? from.Hi : from.Lo;
        const TInterval* hit = nullptr;
        size_t hitPiece = 0;
        for (size_t j = 0; j < Pieces.size(); ++j)
          for (const TInterval& o : other[j])
            if (down ? o.Lo >= edge : o.Hi <= edge)
              if (!hit || (down ? o.Lo < hit->Lo : o.Hi > hit->Hi)) hit = &o, hitPiece = j;
        if (!hit) continue;
        const double to = down ? hit->Lo : hit->Hi;
        const double length = std::abs(to - edge);
        if (length >= bestLength) continue;
        // The bar's sides must cross no other piece either.
        const double lo = std::min(edge, to) + 1, hi = std::max(edge, to) - 1;
        bool clear = true;
        for (const double sx : {x - half, x + half})
          for (size_t j = 0; j < Pieces.size() && clear; ++j) {
            if (j == Self || j == hitPiece) continue;
            for (const TInterval& o : Crossings(Pieces[j], sx, true))
              if (o.Hi > lo && o.Lo < hi) clear = false;
          }
        if (!clear) continue;
        const double intoIsland = std::min((from.Hi - from.Lo) / 2, Bite);
        const double intoOther = std::min((hit->Hi - hit->Lo) / 2, Bite);
        bestLength = length;
        best = down ? Rect(x - half, edge - intoIsland, x + half, to + intoOther)
                    : Rect(x - half, to - intoOther, x + half, edge + intoIsland);
      }
    }
  }
  return best;
}

// A straight bar from the island to the nearest point of Target, for an
// island that no vertical bar reaches.
CL::Path StraightBridge(const CL::Paths& Island, const CL::Paths& Target, double Width, double Bite) {
  double best = std::numeric_limits<double>::infinity();
  CL::IntPoint a{0, 0}, b{0, 0};
  for (const CL::IntPoint& p : Island.front())
    for (const CL::Path& t : Target)
      for (const CL::IntPoint& q : t) {
        const double d = std::hypot(static_cast<double>(q.X - p.X), static_cast<double>(q.Y - p.Y));
        if (d < best) best = d, a = p, b = q;
      }
  if (!std::isfinite(best)) return {};
  double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
  const double len = std::max(std::hypot(dx, dy), 1.0);
  dx /= len, dy /= len;
  const double nx = -dy * Width / 2, ny = dx * Width / 2;
  const double x0 = a.X - dx * Bite, y0 = a.Y - dy * Bite, x1 = b.X + dx * Bite, y1 = b.Y + dy * Bite;
  CL::Path bar{At(x0 + nx, y0 + ny), At(x1 + nx, y1 + ny), At(x1 - nx, y1 - ny), At(x0 - nx, y0 - ny)};
  // Wound as the pieces' outer contours are, or the union would leave it a hole.
  if (!CL::Orientation(bar)) CL::ReversePath(bar);
  return bar;
}

struct TPlaced {
  std::shared_ptr<const TGlyphInk> Ink;
  double X = 0;          // origin on the line, micrometres
  double OriginalX = 0;  // where the plain layout put it (reference units)
  double Shift = 0;      // how far it moved, micrometres (negative: left)
};

// The height of the face's capitals: its H where it has one, else what it
// says of itself (some faces' own figure is not their capitals').
double CapOf(const QRawFont& Raw) {
  const QList<quint32> h = Raw.glyphIndexesForString(QStringLiteral("H"));
  if (h.size() == 1 && h.front() != 0) {
    const double top = -Raw.pathForGlyph(h.front()).boundingRect().top();
    if (top > 0) return top;
  }
  return Raw.capHeight();
}

bool MakeWing(const QRawFont& Raw, QChar Which, QPainterPath& Wing, double& Advance);

// The glyph's wing from the pattern face, scaled to Raw's cap height; false
// when the pattern face is not installed.
bool WingOf(const QRawFont& Raw, QChar Which, QPainterPath& Wing, double& Advance) {
  struct TWing {
    bool Found = false;
    QPainterPath Path;
    double Advance = 0;
  };
  static QHash<QString, TWing> made;
  const QString key = Raw.familyName() + QChar(0) + Raw.styleName() + QChar(0) +
                      QString::number(Raw.pixelSize()) + QChar(0) + Which;
  auto it = made.find(key);
  if (it == made.end()) {
    TWing w;
    // Not kept when missing: the pattern face may be registered later.
    if (!MakeWing(Raw, Which, w.Path, w.Advance)) return false;
    w.Found = true;
    it = made.insert(key, w);
  }
  Wing = it->Path;
  Advance = it->Advance;
  return it->Found;
}

bool MakeWing(const QRawFont& Raw, QChar Which, QPainterPath& Wing, double& Advance) {
  QFont font(QString::fromLatin1(WingFace));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(Raw.pixelSize()))));
  font.setHintingPreference(QFont::PreferNoHinting);
  const QRawFont wings = QRawFont::fromFont(font);
  if (!wings.isValid() || wings.familyName().compare(QString::fromLatin1(WingFace), Qt::CaseInsensitive) != 0)
    return false;
  const QList<quint32> index = wings.glyphIndexesForString(QString(Which));
  if (index.size() != 1 || CapOf(wings) <= 0 || CapOf(Raw) <= 0) return false;
  const double k = CapOf(Raw) / CapOf(wings);
  QTransform scale;
  scale.scale(k, k);
  Wing = scale.map(wings.pathForGlyph(index.front()));
  Advance = wings.advancesForGlyphIndexes(index).value(0).x() * k;
  return true;
}

}  // namespace

void MakeCutSafe(TPatternShape::TOutline& Outline, const QTextLayout& Layout, const TPatternSpec& Spec) {
  const TCutSafe& cs = Spec.CutSafe;
  const double bridge = std::clamp(cs.Bridge, MinBridge, MaxBridge);
  const double overlap = std::max(cs.Overlap, 0.0);
  const double blade = std::clamp(cs.Blade, MinBlade, MaxBlade);
  const double k = Spec.Size / RefSize * GeoPerUnit;  // reference units to micrometres
  const double baseline = Outline.Ascent * k;

  // The glyphs left to right, with the wings in place of "." and "/".
  struct TGlyph {
    QRawFont Raw;
    quint32 Index = 0;
    QPainterPath Path;  // at the reference size, from its origin
    double X = 0, Y = 0, Grow = 0;  // Grow: a wing's advance less the glyph's
  };
  std::vector<TGlyph> glyphs;
  double capHeight = 0;
  for (const QGlyphRun& run : Layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    capHeight = std::max(capHeight, CapOf(raw));
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QList<quint32> marks = raw.glyphIndexesForString(QStringLiteral("./"));
    for (int i = 0; i < indexes.size() && i < positions.size(); ++i) {
      TGlyph g;
      g.Raw = raw;
      g.Index = indexes[i];
      g.X = positions[i].x();
      g.Y = positions[i].y();
      const int mark = marks.size() == 2 ? static_cast<int>(marks.indexOf(indexes[i])) : -1;
      double advance = 0;
      if (mark >= 0 && WingOf(raw, mark == 0 ? QChar('.') : QChar('/'), g.Path, advance)) {
        g.Index = 0x80000000u | static_cast<quint32>(mark);  // the wing, not the face's glyph
        g.Grow = advance - raw.advancesForGlyphIndexes({indexes[i]}).value(0).x();
      } else {
        g.Path = GlyphPath(raw, indexes[i]);
      }
      glyphs.push_back(std::move(g));
    }
  }
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const TGlyph& A, const TGlyph& B) { return A.X < B.X; });

  // Letters stay where the face sets them (its advances and kerning), so the
  // name reads as the face does; only with an overlap asked for does a
  // letter slide into its left neighbour where they meet. A space keeps its
  // width, and the rail crosses it.
  std::vector<TPlaced> placed;
  placed.reserve(glyphs.size());  // previous points into it
  double shift = 0, grow = 0;
  const TPlaced* previous = nullptr;
  CL::Paths all, coresOver, coresUnder;
  TBox letters;
  for (const TGlyph& g : glyphs) {
    TPlaced p;
    p.Ink = GlyphInk(g.Raw, g.Index, g.Path, k, bridge);
    p.OriginalX = g.X;
    p.X = (g.X + grow) * k + shift;
    grow += g.Grow;
    if (p.Ink->Ink.empty()) {
      previous = nullptr;  // a space
      p.Shift = p.X - g.X * k;
      placed.push_back(p);
      continue;
    }
    if (previous && overlap > 0) {
      CL::Paths a = previous->Ink->Ink, b = p.Ink->Ink;
      Translate(a, std::llround(previous->X), 0);
      Translate(b, std::llround(p.X), 0);
      // Never further left than the neighbour's own left edge.
      const double limit = (p.X + p.Ink->Box.Left) - (previous->X + previous->Ink->Box.Left);
      // The same two letters the same distance apart weld the same way: a
      // keystroke welds only the pairs it made.
      static QHash<QString, double> welds;
      const QString key = previous->Ink->Key + QChar(1) + p.Ink->Key + QChar(1) +
                          QString::number(std::llround(p.X - previous->X)) + QChar(1) +
                          QString::number(overlap) + QChar(1) + QString::number(blade);
      auto known = welds.find(key);
      if (known == welds.end()) {
        if (welds.size() > 20000) welds.clear();
        // A joint where they meet: a few times the overlap and a blade long.
        const double local = (3 * overlap + blade) * GeoPerUnit;
        known = welds.insert(key, WeldShift(a, b, overlap * GeoPerUnit, local, std::max(0.0, limit)));
      }
      const double s = *known;
      if (s > 0) {
        p.X -= s;
        shift -= s;
      }
    }
    p.Shift = p.X - g.X * k;
    placed.push_back(p);
    previous = &placed.back();
    Outline.Letters.addPath(g.Path.translated(p.X / k, g.Y));
    Outline.LetterInks.push_back(g.Path.translated(p.X / k, g.Y));
    CL::Paths ink = p.Ink->Ink;
    Translate(ink, std::llround(p.X), std::llround(g.Y * k));
    letters.Add(ink);
    all.insert(all.end(), ink.begin(), ink.end());
    for (const auto& [from, to] : {std::pair{&p.Ink->CoreOver, &coresOver}, std::pair{&p.Ink->CoreUnder, &coresUnder}}) {
      CL::Paths core = *from;
      Translate(core, std::llround(p.X), std::llround(g.Y * k));
      to->insert(to->end(), core.begin(), core.end());
    }
  }
  if (all.empty()) return;  // spaces only: nothing to cut

  // The rail: under the whole name, its upper part in the letters' feet.
  const double cap = (capHeight > 0 ? capHeight : 0.7 * RefSize * 2540 / 72) * k;
  double rail = cs.Rail > 0 ? cs.Rail * GeoPerUnit : RailShare * cap;
  rail = std::max(rail, 2 * bridge * GeoPerUnit);
  const double above = std::min(std::max(0.4 * rail, bridge * GeoPerUnit), rail - bridge * GeoPerUnit);
  CL::Paths parts = all;
  // The rail and the bridges, as added.
  CL::Paths added{Rect(static_cast<double>(letters.Left), baseline - above,
                       static_cast<double>(letters.Right), baseline - above + rail)};
  parts.push_back(added.front());
  Outline.Letters.setFillRule(Qt::WindingFill);
  Outline.Supports.setFillRule(Qt::WindingFill);
  Outline.Supports.addRect(QRectF(QPointF(letters.Left / k, (baseline - above) / k),
                                  QPointF(letters.Right / k, (baseline - above + rail) / k)));

  // Bridges: every piece still loose joins the ink nearest it, straight up
  // or down where a bar gets there without crossing another letter.
  const double width = BridgeWidening * bridge * GeoPerUnit;
  const double bite = bridge * GeoPerUnit;
  CL::PolyTree tree;
  std::vector<CL::Paths> pieces;
  for (int round = 0;; ++round) {
    CL::Clipper c;
    c.AddPaths(parts, CL::ptSubject, true);
    c.Execute(CL::ctUnion, tree, CL::pftNonZero, CL::pftNonZero);
    pieces.clear();
    CollectPieces(tree, pieces);
    if (pieces.size() <= 1 || round == 8) break;
    size_t main = 0;
    for (size_t i = 1; i < pieces.size(); ++i)
      if (PieceArea(pieces[i]) > PieceArea(pieces[main])) main = i;
    parts.clear();
    for (const CL::Paths& p : pieces) parts.insert(parts.end(), p.begin(), p.end());
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i == main) continue;
      // Late rounds: straight to the main piece, whatever lies between.
      CL::Path bar = round < 4 ? VerticalBridge(pieces, i, width, bite) : CL::Path{};
      if (bar.empty()) bar = StraightBridge(pieces[i], pieces[main], width, bite);
      if (bar.empty()) continue;
      QPolygonF poly;
      for (const CL::IntPoint& q : bar) poly << QPointF(static_cast<double>(q.X) / k, static_cast<double>(q.Y) / k);
      Outline.Supports.addPolygon(poly);
      Outline.Supports.closeSubpath();
      added.push_back(bar);
      parts.push_back(std::move(bar));
    }
  }

  // A bridge or a weld may end on a hairline: what joins parts too thinly
  // grows to the bridge, as the glyphs' own hairlines did. When the parts'
  // own cores (letters, rail, bridges) already hold together, so does the
  // whole's, but for a core only their overlap makes: rare, and the check
  // would still name it.
  const double half = bridge * GeoPerUnit / 2;
  bool holds = pieces.size() == 1;
  for (const auto& [cores, reach] : {std::pair{&coresOver, half * Slack}, std::pair{&coresUnder, half / Slack}}) {
    if (!holds) break;
    CL::Paths held = Offset(Union(added), -reach);
    held.insert(held.end(), cores->begin(), cores->end());
    holds = PiecesOf(held).size() == 1;
  }
  for (int pass = 0; pass < 4 && pieces.size() == 1 && !holds; ++pass) {
    const double reach = pass % 2 ? half / Slack : half * Slack;
    if (PiecesOf(pieces.front(), -reach).size() > 1)
      pieces = PiecesOf(Thickened(pieces.front(), half, reach));
  }

  // Whatever still breaks under the saw (a bridge that lands on a thin
  // serif beside the stem it meant to reach, say) gets a bar from each
  // loose core to the nearest point of the main one, reaching into both, so
  // the saw leaves them joined. Cores at half the bridge exactly, worn as
  // the check wears it (a speck of core that only its rounding leaves is
  // one more core to the check), and a little over, against the
  // micrometres the check's own flattening may move. True when it added a bar.
  const TErosion erosion = ErosionFor(bridge);
  auto joinCores = [&] {
    bool barred = false;
    for (int pass = 0, whole = 0; pass < 8 && whole < 2 && pieces.size() == 1; ++pass) {
      const double reach = pass % 2 == 0 ? erosion.Half : half * Slack;
      CL::ClipperOffset wear(2.0, pass % 2 == 0 ? erosion.Arc : std::max(ArcTolerance, reach / 40));
      wear.AddPaths(pieces.front(), CL::jtRound, CL::etClosedPolygon);
      CL::PolyTree worn;
      wear.Execute(worn, -reach);
      std::vector<CL::Paths> cores;
      CollectPieces(worn, cores);
      if (cores.size() <= 1) {
        ++whole;
        continue;
      }
      whole = 0;
      size_t main = 0;
      for (size_t i = 1; i < cores.size(); ++i)
        if (PieceArea(cores[i]) > PieceArea(cores[main])) main = i;
      CL::Paths joined = pieces.front();
      for (size_t i = 0; i < cores.size(); ++i) {
        if (i == main) continue;
        const CL::Path bar = StraightBridge(cores[i], cores[main], width, half * 1.2);
        if (bar.empty()) continue;
        QPolygonF poly;
        for (const CL::IntPoint& q : bar) poly << QPointF(static_cast<double>(q.X) / k, static_cast<double>(q.Y) / k);
        Outline.Supports.addPolygon(poly);
        Outline.Supports.closeSubpath();
        joined.push_back(bar);
        barred = true;
      }
      pieces = PiecesOf(joined);
    }
    return barred;
  };

  // A gap the blade cannot pass (between letters the face sets close, a
  // letter and a wing, or inside a letter) is filled where it is narrower
  // than the blade, a little over: the saw could not cut it, and would
  // leave a sliver or a split in the wood.
  const TClosing closing = ClosingFor(blade);
  auto closeGaps = [&] {
    CL::Paths whole;
    for (const CL::Paths& p : pieces) whole.insert(whole.end(), p.begin(), p.end());
    CL::ClipperOffset out(2.0, closing.Arc), in(2.0, closing.Arc);
    out.AddPaths(whole, CL::jtRound, CL::etClosedPolygon);
    CL::Paths grown, closed;
    out.Execute(grown, closing.Half * Slack);
    in.AddPaths(grown, CL::jtRound, CL::etClosedPolygon);
    in.Execute(closed, -closing.Half * Slack);
    // Nothing of the ink is lost to rounding, and a speck the rounding left
    // clear of the ink is no part of the pattern.
    std::vector<CL::Paths> filled = PiecesOf(Combine(closed, whole, CL::ctUnion));
    const size_t before = pieces.size();
    if (filled.size() > before)
      std::erase_if(filled, [&](const CL::Paths& P) { return !Touch(P, whole); });
    pieces = std::move(filled);
  };
  // Filling a gap may leave a speck of core in the corner it filled, and a
  // bar may end a blade's width from other ink: each again until neither
  // adds anything.
  closeGaps();
  for (int round = 0; round < 3 && joinCores(); ++round) closeGaps();

  // The pattern as the outline every other part of the module reads.
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const CL::Paths& piece : pieces)
    for (const CL::Path& contour : piece) {
      QPolygonF poly;
      poly.reserve(static_cast<int>(contour.size()) + 1);
      for (const CL::IntPoint& q : contour)
        poly << QPointF(static_cast<double>(q.X) / k, static_cast<double>(q.Y) / k);
      if (!poly.isEmpty()) poly << poly.front();
      path.addPolygon(poly);
      path.closeSubpath();
    }
  Outline.Path = path;
  // Carets follow the letters they stand before.
  for (double& x : Outline.CaretX) {
    double moved = 0;
    for (const TPlaced& p : placed)
      if (p.OriginalX <= x + 1e-6) moved = p.Shift;
    x += moved / k;
  }
  Outline.Advance += grow + shift / k;
}

}  // namespace Pattern
