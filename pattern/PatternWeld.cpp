// Any face made cut-safe: its letters welded together, a rail along the
// baseline, every part still loose bridged to the rest, and the pattern
// faces' wings for "." and "/". All of it in Clipper's integer micrometres
// at the pattern's own size, since the saw's widths do not scale with it.
#include <QFont>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "PatternClipper.h"
#include "PatternFonts.h"
#include "PatternGeometry.h"
#include "PatternOutline.h"

namespace Pattern {

namespace {

// A bridge is this much wider than the narrowest bridge, so that rounding
// never leaves it narrower, and little more, so that it reads as a bridge.
constexpr double BridgeWidening = 1.1;
// Chords of the outlines welded: well inside the 0.1 mm in which the
// preview, the print and the export agree, and far fewer than the export's.
constexpr TMicrons WeldTolerance(3 * ChordTolerance);
// Offsets' arcs are within this, or a fortieth of the offset when coarser.
constexpr TMicrons ArcTolerance = WeldTolerance;
// Joints are made this much wider than the bridge, against rounding.
constexpr double Slack = 1.03;
// The rail's default height, as a share of the cap height.
constexpr double RailShare = 0.12;

TMicrons ArcFor(TMicrons Delta) { return std::max(ArcTolerance, TMicrons(std::abs(Delta.Value)) / 40); }

CL::Paths Offset(const CL::Paths& Paths, TMicrons Delta) { return Inflate(Paths, Delta, ArcFor(Delta)); }

// The pieces left of Paths once worn down by Reach.
TPieces Worn(const CL::Paths& Paths, TMicrons Reach) { return InflatePieces(Paths, -Reach, ArcFor(Reach)); }

void Translate(CL::Paths& Paths, CL::cInt Dx, CL::cInt Dy) {
  for (CL::Path& p : Paths)
    for (CL::IntPoint& q : p) q.X += Dx, q.Y += Dy;
}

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
  TBounds Box;
  uint64_t Id = 0;  // this ink and no other: what the welds' cache keys on
};

struct TStretch;

// A face's wing for "." or "/", from the pattern face.
struct TWing {
  bool Found = false;
  QPainterPath Path;
  double Advance = 0;
};

// What the weld keeps of a face: glyphs made stout (shared, so that one in
// use outlives the cache's clearing), wings, and how far two neighbours
// slide to weld. Welds may run on any thread: the lock guards the tables,
// never the work.
struct TWeldCache {
  std::mutex Lock;
  // By glyph, micrometres per reference unit and bridge.
  std::map<std::tuple<quint32, double, double>, std::shared_ptr<const TGlyphInk>> Inks;
  std::map<char16_t, TWing> Wings;
  // By the two inks, their distance apart, the overlap and the blade.
  std::map<std::tuple<uint64_t, uint64_t, CL::cInt, double, double>, double> Shifts;
  // Stretches of names welded, by their letters, where they stand and the
  // rail (in the stretch's own coordinates), the bridge and the blade.
  std::map<std::vector<double>, std::shared_ptr<const TStretch>> Stretches;
  // Glyphs' outlines by index: the font engine runs its hinting program for each.
  std::map<quint32, QPainterPath> Outlines;
  // The capitals' height by the face's pixel size: an outline of its own.
  std::map<double, double> Caps;
};

QPainterPath OutlineOf(TWeldCache& Cache, const QRawFont& Raw, quint32 Index) {
  {
    std::lock_guard<std::mutex> lock(Cache.Lock);
    auto it = Cache.Outlines.find(Index);
    if (it != Cache.Outlines.end()) return it->second;
  }
  QPainterPath path = GlyphPath(Raw, Index);
  std::lock_guard<std::mutex> lock(Cache.Lock);
  return Cache.Outlines.emplace(Index, std::move(path)).first->second;
}

CL::Paths Thickened(const CL::Paths& Ink, TMicrons Half, TMicrons Reach) {
  // A joint the saw would break, found as the cut check finds it. Only
  // those joints grow by half the bridge; corners and the tips of strokes
  // stay as drawn. A joint just at the bridge, or a core just at it, may
  // count either way in the check, whose chords are coarser: the caller
  // looks a little above and below.
  const TPieces cores = Worn(Ink, Reach);
  if (cores.size() < 2) return Ink;
  const TMicrons slack = JointSlack(Half);
  const TJointSearch search{Reach, slack, ArcFor(Reach + slack), ArcFor(2 * slack), true};
  CL::Paths grown;
  for (const CL::Paths& joint : NarrowJoints(Ink, cores, search)) {
    const CL::Paths g = Offset(joint, Half);
    grown.insert(grown.end(), g.begin(), g.end());
  }
  if (grown.empty()) return Ink;
  grown.insert(grown.end(), Ink.begin(), Ink.end());
  return Union(grown);
}

// A part of a letter thinner than the bridge everywhere would leave nothing
// the saw spares: it grows all round, by as little as lets a disc of the
// bridge (a little over, against rounding) fit inside it.
CL::Paths Stouter(const CL::Paths& Ink, TMicrons Half) {
  const TMicrons reach = Half * Slack;
  TPieces parts = UnionPieces(Ink);
  bool grew = false;
  for (CL::Paths& part : parts) {
    if (!Worn(part, reach).empty()) continue;
    TMicrons lo, hi = reach;
    for (int i = 0; i < 7; ++i) {
      const TMicrons mid = (lo + hi) / 2;
      (Worn(Offset(part, mid), reach).empty() ? lo : hi) = mid;
    }
    part = Offset(part, hi + TMicrons(ChordTolerance));
    grew = true;
  }
  if (!grew) return Ink;
  return Union(Joined(parts));
}

std::shared_ptr<const TGlyphInk> GlyphInk(TWeldCache& Cache, quint32 Index, const QPainterPath& Outline, TScale K,
                                          THundredths Bridge) {
  const auto key = std::make_tuple(Index, K.PerRef, Bridge.Value);
  {
    std::lock_guard<std::mutex> lock(Cache.Lock);
    auto it = Cache.Inks.find(key);
    if (it != Cache.Inks.end()) return it->second;
  }
  static std::atomic<uint64_t> lastId = 0;
  auto made = std::make_shared<TGlyphInk>();
  TGlyphInk& ink = *made;
  ink.Id = ++lastId;
  ink.Ink = Union(Flatten(Outline, K, WeldTolerance));
  if (!ink.Ink.empty()) {
    const TMicrons half = ToMicrons(Bridge) / 2;
    ink.Ink = Stouter(Thickened(ink.Ink, half, half), half);
    ink.CoreOver = Offset(ink.Ink, -(half * Slack));
    ink.CoreUnder = Offset(ink.Ink, -(half / Slack));
    ink.Box = Bounds(ink.Ink);
  }
  std::lock_guard<std::mutex> lock(Cache.Lock);
  if (Cache.Inks.size() > 4000) Cache.Inks.clear();  // a long session of sizes
  // Another thread may have made it meanwhile: the first one made stays.
  return Cache.Inks.emplace(key, made).first->second;
}

// How far B must move left, at most Limit, for its ink to reach into A's by
// Overlap where they first meet, for faces whose letters are made to touch.
// Only where they meet over a short stretch (Local, or half their common
// height): two stems side by side would fuse along their length into one
// slab, so such letters keep the face's spacing and the rail holds them. 0
// when they do not meet so.
double WeldShift(const CL::Paths& A, const CL::Paths& B, double Overlap, double Local, double Limit) {
  const TBounds a = Bounds(A), b = Bounds(B);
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
  const CL::cInt l = ToClipper(std::min(X0, X1)), r = ToClipper(std::max(X0, X1));
  const CL::cInt t = ToClipper(std::min(Y0, Y1)), b = ToClipper(std::max(Y0, Y1));
  CL::Path rect{{l, t}, {r, t}, {r, b}, {l, b}};
  MakeOuter(rect);
  return rect;
}

// A vertical bar from piece Self to the nearest ink below or above it that
// crosses no other piece on its way; empty when there is none.
CL::Path VerticalBridge(const std::vector<CL::Paths>& Pieces, size_t Self, double Width, double Bite) {
  const CL::Paths& island = Pieces[Self];
  const TBounds box = Bounds(island);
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
  CL::Path bar{PointAt(x0 + nx, y0 + ny), PointAt(x1 + nx, y1 + ny), PointAt(x1 - nx, y1 - ny),
               PointAt(x0 - nx, y0 - ny)};
  // Wound as the pieces' outer contours are, or the union would leave it a hole.
  MakeOuter(bar);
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

// The same, kept in the face's cache.
double CapOf(TWeldCache& Cache, const QRawFont& Raw) {
  {
    std::lock_guard<std::mutex> lock(Cache.Lock);
    auto it = Cache.Caps.find(Raw.pixelSize());
    if (it != Cache.Caps.end()) return it->second;
  }
  const double cap = CapOf(Raw);
  std::lock_guard<std::mutex> lock(Cache.Lock);
  return Cache.Caps.emplace(Raw.pixelSize(), cap).first->second;
}

bool MakeWing(const QRawFont& Raw, QChar Which, QPainterPath& Wing, double& Advance);

// The glyph's wing from the pattern face, scaled to Raw's cap height; false
// when the pattern face is not installed.
bool WingOf(TWeldCache& Cache, const QRawFont& Raw, QChar Which, QPainterPath& Wing, double& Advance) {
  TWing w;
  {
    std::lock_guard<std::mutex> lock(Cache.Lock);
    auto it = Cache.Wings.find(Which.unicode());
    if (it != Cache.Wings.end()) w = it->second;
  }
  if (!w.Found) {
    // Not kept when missing: the pattern face may be registered later.
    if (!MakeWing(Raw, Which, w.Path, w.Advance)) return false;
    w.Found = true;
    std::lock_guard<std::mutex> lock(Cache.Lock);
    Cache.Wings.emplace(Which.unicode(), w);
  }
  Wing = w.Path;
  Advance = w.Advance;
  return true;
}

bool MakeWing(const QRawFont& Raw, QChar Which, QPainterPath& Wing, double& Advance) {
  QFont font(WingFamily());
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(Raw.pixelSize()))));
  font.setHintingPreference(QFont::PreferNoHinting);
  const QRawFont wings = QRawFont::fromFont(font);
  if (!wings.isValid() || wings.familyName().compare(WingFamily(), Qt::CaseInsensitive) != 0)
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

// The weld of letters on a rail: All the letters' inks where they stand,
// CoresOver and CoresUnder their cores (a little over and under half the
// bridge), Rail the rail under them. Whole: they are the whole name, and
// every step does what it must. Otherwise they are a stretch of it between
// two cuts where only the rail runs, and the weld gives up (Local false) at
// the first step that would reach past the stretch: a straight bar to the
// nearest ink, a thickening or a bar between cores of the whole.
struct TStretchWeld {
  TPieces Pieces;
  std::vector<CL::Path> Bars;  // the bridges, as made
  bool Local = true;
  bool Holds = true;  // its parts' cores held together before any thickening
};

TStretchWeld WeldStretch(const CL::Paths& All, const CL::Paths& CoresOver, const CL::Paths& CoresUnder,
                         const CL::Path& Rail, THundredths Bridge, THundredths Blade, bool Whole,
                         bool Thicken = false) {
  TStretchWeld out;
  CL::Paths parts = All;
  // The rail and the bridges, as added.
  CL::Paths added{Rail};
  parts.push_back(Rail);
  const TBounds rail = Bounds(Rail);

  // Bridges: every piece still loose joins the ink nearest it, straight up
  // or down where a bar gets there without crossing another letter.
  const double width = ToMicrons(BridgeWidening * Bridge).Value;
  const double bite = ToMicrons(Bridge).Value;
  TPieces& pieces = out.Pieces;
  for (int round = 0;; ++round) {
    pieces = UnionPieces(parts);
    if (pieces.size() <= 1 || round == 8) break;
    const size_t main = Largest(pieces);
    if (!Whole) {
      // The whole name's largest piece is the one on the rail; a stretch's
      // must be too.
      const TBounds m = Bounds(pieces[main]);
      if (m.Left > rail.Left || m.Right < rail.Right) {
        out.Local = false;
        return out;
      }
    }
    parts = Joined(pieces);
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i == main) continue;
      // Late rounds: straight to the main piece, whatever lies between.
      CL::Path bar = round < 4 ? VerticalBridge(pieces, i, width, bite) : CL::Path{};
      if (bar.empty()) {
        if (!Whole) {
          out.Local = false;
          return out;
        }
        bar = StraightBridge(pieces[i], pieces[main], width, bite);
      }
      if (bar.empty()) continue;
      out.Bars.push_back(bar);
      added.push_back(bar);
      parts.push_back(std::move(bar));
    }
  }

  // A bridge or a weld may end on a hairline: what joins parts too thinly
  // grows to the bridge, as the glyphs' own hairlines did. When the parts'
  // own cores (letters, rail, bridges) already hold together, so does the
  // whole's, but for a core only their overlap makes: rare, and the check
  // would still name it.
  const TMicrons half = ToMicrons(Bridge) / 2;
  bool holds = pieces.size() == 1;
  for (const auto& [cores, reach] : {std::pair{&CoresOver, half * Slack}, std::pair{&CoresUnder, half / Slack}}) {
    if (!holds) break;
    CL::Paths held = Offset(Union(added), -reach);
    held.insert(held.end(), cores->begin(), cores->end());
    holds = UnionPieces(held).size() == 1;
  }
  // A stretch that holds is one piece with one core: the whole name's
  // passes below find nothing to thicken in it.
  if (!Whole && pieces.size() != 1) {
    out.Local = false;
    return out;
  }
  out.Holds = holds;
  for (int pass = 0; pass < 4 && pieces.size() == 1 && (!holds || Thicken); ++pass) {
    const TMicrons reach = pass % 2 ? half / Slack : half * Slack;
    if (Worn(pieces.front(), reach).size() > 1) pieces = UnionPieces(Thickened(pieces.front(), half, reach));
  }

  // Whatever still breaks under the saw (a bridge that lands on a thin
  // serif beside the stem it meant to reach, say) gets a bar from each
  // loose core to the nearest point of the main one, reaching into both, so
  // the saw leaves them joined. Cores at half the bridge exactly, worn as
  // the check wears it (a speck of core that only its rounding leaves is
  // one more core to the check), and a little over, against the
  // micrometres the check's own flattening may move. True when it added a bar.
  const TErosion erosion = ErosionFor(Bridge);
  auto joinCores = [&] {
    bool barred = false;
    for (int pass = 0, whole = 0; pass < 8 && whole < 2 && pieces.size() == 1; ++pass) {
      const TMicrons reach = pass % 2 == 0 ? erosion.Half : half * Slack;
      const TPieces cores = InflatePieces(pieces.front(), -reach, pass % 2 == 0 ? erosion.Arc : ArcFor(reach));
      if (cores.size() <= 1) {
        ++whole;
        continue;
      }
      if (!Whole) {
        out.Local = false;
        return false;
      }
      whole = 0;
      const size_t main = Largest(cores);
      CL::Paths joined = pieces.front();
      for (size_t i = 0; i < cores.size(); ++i) {
        if (i == main) continue;
        const CL::Path bar = StraightBridge(cores[i], cores[main], width, (half * 1.2).Value);
        if (bar.empty()) continue;
        out.Bars.push_back(bar);
        joined.push_back(bar);
        barred = true;
      }
      pieces = UnionPieces(joined);
    }
    return barred;
  };

  // A gap the blade cannot pass (between letters the face sets close, a
  // letter and a wing, or inside a letter) is filled where it is narrower
  // than the blade, a little over: the saw could not cut it, and would
  // leave a sliver or a split in the wood.
  const TClosing closing = ClosingFor(Blade);
  auto closeGaps = [&] {
    const CL::Paths whole = Joined(pieces);
    const CL::Paths grown = Inflate(whole, closing.Half * Slack, closing.Arc);
    const CL::Paths closed = Inflate(grown, -(closing.Half * Slack), closing.Arc);
    // Nothing of the ink is lost to rounding, and a speck the rounding left
    // clear of the ink is no part of the pattern.
    TPieces filled = UnionPieces(Union(closed, whole));
    const size_t before = pieces.size();
    if (filled.size() > before)
      std::erase_if(filled, [&](const CL::Paths& P) { return !Overlap(P, whole); });
    pieces = std::move(filled);
  };
  // Filling a gap may leave a speck of core in the corner it filled, and a
  // bar may end a blade's width from other ink: each again until neither
  // adds anything.
  closeGaps();
  for (int round = 0; round < 3 && joinCores(); ++round) closeGaps();
  return out;
}

// A stretch of the name as the weld keeps it: its pattern cut off a reach
// from its ink, where only the rail runs, in coordinates of its own.
struct TStretch {
  CL::Paths Pattern;
  std::vector<CL::Path> Bars;
  bool Local = true, Holds = true;
};

thread_local TWeldCount LastCount;

// A letter where the weld put it.
struct TLetterAt {
  std::shared_ptr<const TGlyphInk> Ink;
  TWeldCache* Cache = nullptr;  // its face's
  CL::cInt Dx = 0, Dy = 0;
};

std::atomic<TWeldMode> Mode = TWeldMode::Kept;

void Translate(CL::Path& Path, CL::cInt Dx) {
  for (CL::IntPoint& q : Path) q.X += Dx;
}

// Where Contour runs up or down the line x = X, from its point I to the
// next: -1 when it does not.
int UprightAt(const CL::Path& Contour, CL::cInt X) {
  for (size_t i = 0; i < Contour.size(); ++i)
    if (Contour[i].X == X && Contour[(i + 1) % Contour.size()].X == X) return static_cast<int>(i);
  return -1;
}

// The outlines of stretches in a row, each cut off by an upright edge where
// only the rail runs, joined into one: the plain rail between two closes
// the gap between their upright edges. False when some outline does not
// end so (the union then).
template <class TOrigin>
bool Spliced(const std::vector<std::shared_ptr<const TStretch>>& Stretches, const std::vector<size_t>& Starts,
             const std::vector<CL::cInt>& Left, const std::vector<CL::cInt>& Right, CL::cInt Reach,
             const TOrigin& Origin, TPieces& Out) {
  CL::Path outline;
  CL::Paths rest;
  for (size_t s = 0; s < Stretches.size(); ++s) {
    const CL::cInt o = Origin(s);
    const CL::cInt from = Left[Starts[s]] - Reach, to = Right[Starts[s + 1] - 1] + Reach;
    int found = -1;
    const CL::Paths& own = Stretches[s]->Pattern;
    for (size_t k = 0; k < own.size(); ++k) {
      CL::Path p = own[k];
      Translate(p, o);
      if (found < 0 && UprightAt(p, s == 0 ? to : from) >= 0) {
        found = static_cast<int>(k);
        if (s == 0) {
          outline = std::move(p);
          continue;
        }
        // Both start just after their upright edges: outline's from a0 to a1
        // on the right, this one's from b0 to b1 on the left, the other way.
        const size_t i = static_cast<size_t>(UprightAt(outline, Right[Starts[s] - 1] + Reach));
        const size_t j = static_cast<size_t>(UprightAt(p, from));
        if (i >= outline.size()) return false;
        std::rotate(outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>((i + 1) % outline.size()),
                    outline.end());
        std::rotate(p.begin(), p.begin() + static_cast<std::ptrdiff_t>((j + 1) % p.size()), p.end());
        const CL::IntPoint a1 = outline.front(), a0 = outline.back(), b1 = p.front(), b0 = p.back();
        if (a0.Y != b1.Y || b0.Y != a1.Y || a0.Y == a1.Y) return false;
        outline.insert(outline.end(), p.begin(), p.end());
        continue;
      }
      rest.push_back(std::move(p));
    }
    if (found < 0) return false;
  }
  // The points where the rail's edges met the cuts lie on them.
  CL::Path clean;
  clean.reserve(outline.size());
  for (size_t i = 0; i < outline.size(); ++i) {
    const CL::IntPoint& a = outline[(i + outline.size() - 1) % outline.size()];
    const CL::IntPoint& p = outline[i];
    const CL::IntPoint& b = outline[(i + 1) % outline.size()];
    if (a.Y == p.Y && p.Y == b.Y && (a.X < p.X) == (p.X < b.X)) continue;
    clean.push_back(p);
  }
  rest.insert(rest.begin(), std::move(clean));
  Out = {std::move(rest)};
  return true;
}

// The name's weld, stretch by stretch: the name is cut between letters
// that stand so far apart that nothing the weld does on one side (the bars
// under its loose parts, the gaps it fills: within twice the blade and a
// bar's width of the ink, the reach) comes near the other, so only the rail
// runs between them. Each stretch is welded on a rail of its own that runs
// on past its ink, cut off a reach from it, and kept by its letters and
// their places: a keystroke welds only the stretches it changed. With the
// rail between them, the stretches make the outline of the name welded
// whole, but for the micrometre Clipper may round a crossing to another way
// when it sweeps fewer edges. When a stretch needs what only the whole name
// can tell (a bar to the nearest ink, a bar between cores), it is welded whole.
TStretchWeld Welded(const std::vector<TLetterAt>& Letters, const CL::Paths& All, const CL::Paths& CoresOver,
                    const CL::Paths& CoresUnder, const CL::Path& Rail, THundredths Bridge, THundredths Blade) {
  LastCount = {};
  auto whole = [&] {
    LastCount.Whole = true;
    ++LastCount.Made;
    return WeldStretch(All, CoresOver, CoresUnder, Rail, Bridge, Blade, true);
  };
  const TClosing closing = ClosingFor(Blade);
  const CL::cInt reach =
      ToClipper(2 * (closing.Half * Slack).Value + ToMicrons(BridgeWidening * Bridge).Value) + 100;
  const size_t n = Letters.size();
  // The furthest right of the letters up to each, the furthest left from it on.
  std::vector<CL::cInt> right(n), left(n);
  for (size_t i = 0; i < n; ++i) {
    right[i] = Letters[i].Ink->Box.Right + Letters[i].Dx;
    if (i > 0) right[i] = std::max(right[i], right[i - 1]);
  }
  for (size_t i = n; i-- > 0;) {
    left[i] = Letters[i].Ink->Box.Left + Letters[i].Dx;
    if (i + 1 < n) left[i] = std::min(left[i], left[i + 1]);
  }
  std::vector<size_t> starts{0};
  if (Mode != TWeldMode::Whole)
    for (size_t i = 0; i + 1 < n; ++i)
      if (left[i + 1] - right[i] >= 2 * reach) starts.push_back(i + 1);
  LastCount.Stretches = static_cast<int>(starts.size());
  if (starts.size() == 1) return whole();
  starts.push_back(n);

  const TBounds rail = Bounds(Rail);
  // Where a stretch's own coordinates start in the name's, so that the same
  // letters the same distance apart weld once wherever they stand in it;
  // never below 0, where the offsets round halves the other way.
  auto origin = [&](size_t S) { return S == 0 ? 0 : std::max<CL::cInt>(0, left[starts[S]] - 3 * reach); };
  std::vector<int> anew(starts.size());  // how often each stretch was welded
  // One stretch, the passes that thicken what breaks run or not: run on
  // every stretch when one of them does not hold, as on the whole name.
  auto stretch = [&](size_t S, bool Thicken) {
    const bool first = S == 0, last = S + 2 == starts.size();
    const CL::cInt from = left[starts[S]], to = right[starts[S + 1] - 1];
    const CL::cInt o = origin(S);
    const CL::cInt railLeft = (first ? rail.Left : from - 2 * reach) - o;
    const CL::cInt railRight = (last ? rail.Right : to + 2 * reach) - o;
    std::vector<double> key{Bridge.Value, Blade.Value, double(first), double(last), double(Thicken),
                            double(railLeft), double(railRight), double(rail.Top), double(rail.Bottom)};
    for (size_t i = starts[S]; i < starts[S + 1]; ++i)
      key.insert(key.end(), {double(Letters[i].Ink->Id), double(Letters[i].Dx - o), double(Letters[i].Dy)});
    TWeldCache& cache = *Letters[starts[S]].Cache;
    std::shared_ptr<const TStretch> kept;
    if (Mode == TWeldMode::Kept) {
      std::lock_guard<std::mutex> lock(cache.Lock);
      auto it = cache.Stretches.find(key);
      if (it != cache.Stretches.end()) kept = it->second;
    }
    if (kept) return kept;
    // A stretch welded again for the thickening counts once.
    LastCount.Made += !Thicken || anew[S] == 0;
    ++anew[S];
    CL::Paths all, over, under;
    for (size_t i = starts[S]; i < starts[S + 1]; ++i) {
      const TLetterAt& l = Letters[i];
      for (const auto& [src, dst] : {std::pair{&l.Ink->Ink, &all}, std::pair{&l.Ink->CoreOver, &over},
                                     std::pair{&l.Ink->CoreUnder, &under}}) {
        CL::Paths moved = *src;
        Translate(moved, l.Dx - o, l.Dy);
        dst->insert(dst->end(), moved.begin(), moved.end());
      }
    }
    CL::Path railPath{{railLeft, rail.Top}, {railRight, rail.Top}, {railRight, rail.Bottom}, {railLeft, rail.Bottom}};
    MakeOuter(railPath);
    const TStretchWeld weld = WeldStretch(all, over, under, railPath, Bridge, Blade, false, Thicken);
    auto made = std::make_shared<TStretch>();
    made->Local = weld.Local;
    made->Holds = weld.Holds;
    if (weld.Local) {
      // Cut off a reach from its ink, where only its own rail runs.
      const CL::Paths pattern = Joined(weld.Pieces);
      const TBounds b = Bounds(pattern);
      const CL::cInt l = first ? b.Left - 1 : from - reach - o, r = last ? b.Right + 1 : to + reach - o;
      CL::Path strip{{l, b.Top - 1}, {r, b.Top - 1}, {r, b.Bottom + 1}, {l, b.Bottom + 1}};
      MakeOuter(strip);
      made->Pattern = Intersection(pattern, {strip});
      made->Bars = weld.Bars;
    }
    kept = std::move(made);
    if (Mode == TWeldMode::Kept) {
      std::lock_guard<std::mutex> lock(cache.Lock);
      // A long session of names: a stretch at a large size is some thousands of points.
      if (cache.Stretches.size() > 400) cache.Stretches.clear();
      // Another thread may have made it meanwhile: the first one made stays.
      kept = cache.Stretches.emplace(std::move(key), kept).first->second;
    }
    return kept;
  };
  std::vector<std::shared_ptr<const TStretch>> stretches;
  bool holds = true;
  for (size_t s = 0; s + 1 < starts.size(); ++s) {
    stretches.push_back(stretch(s, false));
    if (!stretches.back()->Local) return whole();
    holds = holds && stretches.back()->Holds;
  }
  if (!holds)
    for (size_t s = 0; s + 1 < starts.size(); ++s)
      if (stretches[s]->Holds) {
        stretches[s] = stretch(s, true);
        if (!stretches[s]->Local) return whole();
      }

  TStretchWeld out;
  CL::Paths joined;
  for (size_t s = 0; s < stretches.size(); ++s) {
    for (CL::Path p : stretches[s]->Pattern) {
      Translate(p, origin(s));
      joined.push_back(std::move(p));
    }
    for (CL::Path bar : stretches[s]->Bars) {
      Translate(bar, origin(s));
      out.Bars.push_back(std::move(bar));
    }
  }
  // Between two stretches only the rail runs, its edges where the filling of
  // gaps puts them along it: a long rail's middle, so filled.
  CL::cInt top = rail.Top, bottom = rail.Bottom;
  if (starts.size() > 2) {
    CL::Path bar{{0, rail.Top}, {8 * reach, rail.Top}, {8 * reach, rail.Bottom}, {0, rail.Bottom}};
    MakeOuter(bar);
    const CL::Paths grown = Inflate({bar}, closing.Half * Slack, closing.Arc);
    const CL::Paths closed = Union(Inflate(grown, -(closing.Half * Slack), closing.Arc), {bar});
    CL::Path strip{{3 * reach, rail.Top - reach}, {5 * reach, rail.Top - reach}, {5 * reach, rail.Bottom + reach},
                   {3 * reach, rail.Bottom + reach}};
    MakeOuter(strip);
    const TBounds middle = Bounds(Intersection(closed, {strip}));
    top = middle.Top, bottom = middle.Bottom;
  }
  for (size_t s = 1; s + 1 < starts.size(); ++s) {
    const CL::cInt l = right[starts[s] - 1] + reach, r = left[starts[s]] - reach;
    if (r <= l) continue;
    CL::Path filler{{l, top}, {r, top}, {r, bottom}, {l, bottom}};
    MakeOuter(filler);
    joined.push_back(std::move(filler));
  }
  // The stretches' rail outlines spliced into one along the plain rail
  // between them: what the union gives, without sweeping the whole name
  // again. Should a cut not look as it must, the union it is.
  if (Spliced(stretches, starts, left, right, reach, origin, out.Pieces)) return out;
  out.Pieces = UnionPieces(joined);
  return out;
}

}  // namespace

TWeldCount LastWeldCount() { return LastCount; }

void SetWeldMode(TWeldMode Mode_) { Mode = Mode_; }

void MakeCutSafe(TPatternShape::TOutline& Outline, const QTextLayout& Layout, const TPatternSpec& Spec) {
  const TCutSafe& cs = Spec.CutSafe;
  const THundredths bridge(std::clamp(cs.Bridge, MinBridge, MaxBridge));
  const THundredths overlap(std::max(cs.Overlap, 0.0));
  const THundredths blade(std::clamp(cs.Blade, MinBlade, MaxBlade));
  const TScale k = TScale::At(Spec.Size);
  // Micrometres back to the outline's reference units.
  auto ref = [&](double Microns) { return k.ToRef(TMicrons(Microns)); };
  auto polygon = [&](const CL::Path& Contour) {
    QPolygonF poly;
    poly.reserve(static_cast<int>(Contour.size()) + 1);
    for (const CL::IntPoint& q : Contour) poly << QPointF(ref(static_cast<double>(q.X)), ref(static_cast<double>(q.Y)));
    return poly;
  };
  auto support = [&](const CL::Path& Bar) {
    Outline.Supports.addPolygon(polygon(Bar));
    Outline.Supports.closeSubpath();
  };
  const double baseline = k(Outline.Ascent).Value;

  // The glyphs left to right, with the wings in place of "." and "/".
  struct TGlyph {
    QRawFont Raw;
    TWeldCache* Cache = nullptr;  // its face's
    quint32 Index = 0;
    QPainterPath Path;  // at the reference size, from its origin
    double X = 0, Y = 0, Grow = 0;  // Grow: a wing's advance less the glyph's
  };
  std::vector<TGlyph> glyphs;
  double capHeight = 0;
  for (const QGlyphRun& run : Layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    TWeldCache& cache = FaceCache(raw)->Part<TWeldCache>();
    capHeight = std::max(capHeight, CapOf(cache, raw));
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QList<quint32> marks = raw.glyphIndexesForString(QStringLiteral("./"));
    for (int i = 0; i < indexes.size() && i < positions.size(); ++i) {
      TGlyph g;
      g.Raw = raw;
      g.Cache = &cache;
      g.Index = indexes[i];
      g.X = positions[i].x();
      g.Y = positions[i].y();
      const int mark = marks.size() == 2 ? static_cast<int>(marks.indexOf(indexes[i])) : -1;
      double advance = 0;
      if (mark >= 0 && WingOf(cache, raw, mark == 0 ? QChar('.') : QChar('/'), g.Path, advance)) {
        g.Index = 0x80000000u | static_cast<quint32>(mark);  // the wing, not the face's glyph
        g.Grow = advance - raw.advancesForGlyphIndexes({indexes[i]}).value(0).x();
      } else {
        g.Path = OutlineOf(cache, raw, indexes[i]);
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
  std::vector<TLetterAt> inks;
  double lastX = 0;  // the last letter's place
  TBounds letters;
  for (const TGlyph& g : glyphs) {
    TPlaced p;
    p.Ink = GlyphInk(*g.Cache, g.Index, g.Path, k, bridge);
    p.OriginalX = g.X;
    p.X = k(g.X + grow).Value + shift;
    grow += g.Grow;
    if (p.Ink->Ink.empty()) {
      previous = nullptr;  // a space
      p.Shift = p.X - k(g.X).Value;
      placed.push_back(p);
      continue;
    }
    if (previous && overlap > THundredths()) {
      CL::Paths a = previous->Ink->Ink, b = p.Ink->Ink;
      Translate(a, ToClipper(previous->X), 0);
      Translate(b, ToClipper(p.X), 0);
      // Never further left than the neighbour's own left edge.
      const double limit = (p.X + p.Ink->Box.Left) - (previous->X + previous->Ink->Box.Left);
      // The same two letters the same distance apart weld the same way: a
      // keystroke welds only the pairs it made.
      const auto key =
          std::make_tuple(previous->Ink->Id, p.Ink->Id, ToClipper(p.X - previous->X), overlap.Value, blade.Value);
      TWeldCache& cache = *g.Cache;
      double s = 0;
      bool known = false;
      {
        std::lock_guard<std::mutex> lock(cache.Lock);
        auto it = cache.Shifts.find(key);
        if (it != cache.Shifts.end()) s = it->second, known = true;
      }
      if (!known) {
        // A joint where they meet: a few times the overlap and a blade long.
        const TMicrons local = ToMicrons(3 * overlap + blade);
        s = WeldShift(a, b, ToMicrons(overlap).Value, local.Value, std::max(0.0, limit));
        std::lock_guard<std::mutex> lock(cache.Lock);
        if (cache.Shifts.size() > 20000) cache.Shifts.clear();
        cache.Shifts.emplace(key, s);
      }
      if (s > 0) {
        p.X -= s;
        shift -= s;
      }
    }
    p.Shift = p.X - k(g.X).Value;
    placed.push_back(p);
    previous = &placed.back();
    Outline.Letters.addPath(g.Path.translated(ref(p.X), g.Y));
    Outline.LetterInks.push_back(g.Path.translated(ref(p.X), g.Y));
    // Each letter's micrometre a whole number of them from the one before,
    // so that letters an edit moves along keep their distances to the
    // micrometre, and their stretch of the weld is kept.
    const CL::cInt dx = inks.empty() ? ToClipper(p.X) : inks.back().Dx + ToClipper(p.X - lastX);
    const CL::cInt dy = ToClipper(k(g.Y).Value);
    lastX = p.X;
    inks.push_back({p.Ink, g.Cache, dx, dy});
    Outline.LetterIds.push_back(p.Ink->Id);
    Outline.LetterX.push_back(dx);
    CL::Paths ink = p.Ink->Ink;
    Translate(ink, dx, dy);
    letters.Add(ink);
    all.insert(all.end(), ink.begin(), ink.end());
    for (const auto& [from, to] : {std::pair{&p.Ink->CoreOver, &coresOver}, std::pair{&p.Ink->CoreUnder, &coresUnder}}) {
      CL::Paths core = *from;
      Translate(core, dx, dy);
      to->insert(to->end(), core.begin(), core.end());
    }
  }
  if (all.empty()) return;  // spaces only: nothing to cut

  // The rail: under the whole name, its upper part in the letters' feet.
  const double cap = k(capHeight > 0 ? capHeight : 0.7 * RefSize * 2540 / 72).Value;
  const double bridgeWidth = ToMicrons(bridge).Value;
  double rail = cs.Rail > 0 ? ToMicrons(THundredths(cs.Rail)).Value : RailShare * cap;
  rail = std::max(rail, ToMicrons(2 * bridge).Value);
  const double above = std::min(std::max(0.4 * rail, bridgeWidth), rail - bridgeWidth);
  const CL::Path railRect = Rect(static_cast<double>(letters.Left), baseline - above,
                                 static_cast<double>(letters.Right), baseline - above + rail);
  Outline.Letters.setFillRule(Qt::WindingFill);
  Outline.Supports.setFillRule(Qt::WindingFill);
  Outline.Supports.addRect(QRectF(QPointF(ref(static_cast<double>(letters.Left)), ref(baseline - above)),
                                  QPointF(ref(static_cast<double>(letters.Right)), ref(baseline - above + rail))));

  const TStretchWeld weld = Welded(inks, all, coresOver, coresUnder, railRect, bridge, blade);
  for (const CL::Path& bar : weld.Bars) support(bar);
  const TPieces& pieces = weld.Pieces;

  // The pattern as the outline every other part of the module reads.
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const CL::Paths& piece : pieces)
    for (const CL::Path& contour : piece) {
      QPolygonF poly = polygon(contour);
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
    x += ref(moved);
  }
  Outline.Advance += grow + ref(shift);
}

}  // namespace Pattern
