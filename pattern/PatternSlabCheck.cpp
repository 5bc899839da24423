#include "PatternSlabCheck.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <QPainterPath>

#include "PatternClipper.h"
#include "PatternOutline.h"

namespace Pattern {

namespace {

// A slab's widest (micrometres). Narrower slabs redo less of a letter
// after a keystroke, but each costs its own setting up and the margin on
// both sides; 4 to 6 mm did best at 200 pt (bench_wholejob).
constexpr CL::cInt SlabWidth = 6000;
// Far beyond any pattern, within Clipper's fast range.
constexpr CL::cInt Far = 1000000000;

// Where one piece of a slab meets the slab's left and right edges: the
// spans of its contour lying on them, top to bottom.
struct TSpan {
  CL::cInt Top = 0, Bottom = 0;
};
struct TPart {
  std::vector<TSpan> Left, Right;
};
// A slab's pieces, and its pieces worn down by a little less and a little
// more than half the bridge.
struct TSlab {
  std::vector<TPart> Plain, Less, More;
  // No gap the blade cannot pass that may be a slit: every one lies inside
  // the slab and is well shorter than a slit.
  bool Gapless = true;
};

// A glyph's outline flattened as the check flattens it, from the glyph's
// own origin, once per size and tolerance. Id tells it from every other.
struct TFlatGlyph {
  uint64_t Source = 0;  // the layout's glyph it was made from
  double K = 0, Tolerance = 0;
  long Id = 0;
  CL::Paths Contours;
  std::vector<CL::cInt> Lo, Hi;  // each contour's left and right
  CL::cInt Left = 0, Right = 0;
};
using TGlyphRef = std::shared_ptr<const TFlatGlyph>;

// Everything a slab's result follows from: its edges and the glyphs that
// reach it, from the slab's origin, and the erosion. An outline made anew
// at every change (a cut-safe pattern's) has no glyphs to name: its slabs
// are known by what they hold of it instead, the outline's contours near
// them (Trim), from the slab's origin, each from its least point and in
// order, so the same outline anywhere finds the same slab.
struct TSlabKey {
  CL::cInt Left = 0, Right = 0;
  TMicrons Half, Arc;
  THundredths Blade;
  std::vector<CL::cInt> Glyphs;  // each glyph: its id, x and y
  CL::Paths Content;
  uint64_t Hash = 0;
  bool operator==(const TSlabKey& O) const {
    return Hash == O.Hash && Left == O.Left && Right == O.Right && Half == O.Half && Arc == O.Arc &&
           Blade == O.Blade && Glyphs == O.Glyphs && Content == O.Content;
  }
};

uint64_t Mix(uint64_t H, uint64_t V) {
  H ^= V + 0x9e3779b97f4a7c15ULL + (H << 6) + (H >> 2);
  return H;
}

uint64_t Bits(double V) {
  uint64_t bits = 0;
  std::memcpy(&bits, &V, sizeof bits);
  return bits;
}

uint64_t HashOf(const TSlabKey& K) {
  uint64_t h = Mix(0, static_cast<uint64_t>(K.Left));
  h = Mix(h, static_cast<uint64_t>(K.Right));
  h = Mix(h, Bits(K.Half.Value));
  h = Mix(h, Bits(K.Arc.Value));
  h = Mix(h, Bits(K.Blade.Value));
  for (const CL::cInt v : K.Glyphs) h = Mix(h, static_cast<uint64_t>(v));
  for (const CL::Path& p : K.Content) {
    h = Mix(h, p.size());
    for (const CL::IntPoint& q : p)
      h = Mix(Mix(h, static_cast<uint64_t>(q.X)), static_cast<uint64_t>(q.Y));
  }
  return h;
}

// A face's glyphs flattened and slabs worked out before, the least
// recently used dropped first. Checks may come from any thread: the lock
// guards the tables, never the work.
class TSlabCache {
 public:
  // Source names the glyph in the layout's glyph table; 0 for an outline
  // made anew at every change (a cut-safe pattern's), flattened and not kept.
  TGlyphRef Glyph(const QPainterPath& Path, uint64_t Source, TScale Scale, TMicrons Precision) {
    const double K = Scale.PerRef, Tolerance = Precision.Value;
    const uint64_t hash = Mix(Mix(Source, Bits(K)), Bits(Tolerance));
    if (Source != 0) {
      std::lock_guard<std::mutex> lock(FLock);
      auto [from, to] = FGlyphs.equal_range(hash);
      for (auto it = from; it != to; ++it)
        if (it->second->Source == Source && it->second->K == K && it->second->Tolerance == Tolerance)
          return it->second;
    }
    auto glyph = std::make_shared<TFlatGlyph>();
    glyph->Source = Source;
    glyph->K = K;
    glyph->Tolerance = Tolerance;
    glyph->Contours = Flatten(Path, Scale, Precision);
    for (const CL::Path& p : glyph->Contours) {
      const TBounds b = Bounds(p);
      glyph->Lo.push_back(b.Left);
      glyph->Hi.push_back(b.Right);
    }
    const TBounds all = Bounds(glyph->Contours);
    glyph->Left = all.Left;
    glyph->Right = all.Right;
    std::lock_guard<std::mutex> lock(FLock);
    glyph->Id = ++FLastId;
    if (Source == 0) return glyph;
    // Seldom more than a few faces' alphabets at a few sizes.
    if (FGlyphs.size() >= GlyphCapacity) FGlyphs.clear();
    FGlyphs.emplace(hash, glyph);
    return glyph;
  }
  // Whether every part of the glyph keeps a core of its own when worn down
  // by Half: then it keeps one in any pattern it stands in.
  bool Stout(const TFlatGlyph& Glyph, TMicrons Half, TMicrons Arc) {
    const auto key = std::make_pair(Glyph.Id, Half.Value);
    {
      std::lock_guard<std::mutex> lock(FLock);
      auto it = FStout.find(key);
      if (it != FStout.end()) return it->second;
    }
    const TPieces parts = UnionPieces(Glyph.Contours);
    const bool stout = std::none_of(parts.begin(), parts.end(),
                                    [&](const CL::Paths& P) { return Inflate(P, -Half, Arc).empty(); });
    std::lock_guard<std::mutex> lock(FLock);
    if (FStout.size() >= 4 * GlyphCapacity) FStout.clear();
    FStout[key] = stout;
    return stout;
  }
  std::shared_ptr<const TSlab> Find(const TSlabKey& Key) {
    std::lock_guard<std::mutex> lock(FLock);
    auto [from, to] = FIndex.equal_range(Key.Hash);
    for (auto it = from; it != to; ++it)
      if (it->second->first == Key) {
        FOrder.splice(FOrder.begin(), FOrder, it->second);
        return it->second->second;
      }
    return nullptr;
  }
  void Keep(const TSlabKey& Key, std::shared_ptr<const TSlab> Slab) {
    std::lock_guard<std::mutex> lock(FLock);
    FOrder.emplace_front(Key, std::move(Slab));
    FIndex.emplace(Key.Hash, FOrder.begin());
    while (FOrder.size() > SlabCapacity) {
      auto last = std::prev(FOrder.end());
      auto [from, to] = FIndex.equal_range(last->first.Hash);
      for (auto it = from; it != to; ++it)
        if (it->second == last) {
          FIndex.erase(it);
          break;
        }
      FOrder.pop_back();
    }
  }

 private:
  // Some dozens of names' slabs at 200 pt, more at smaller sizes.
  static constexpr size_t SlabCapacity = 8192, GlyphCapacity = 1024;
  using TEntry = std::pair<TSlabKey, std::shared_ptr<const TSlab>>;
  std::mutex FLock;
  long FLastId = 0;
  std::unordered_multimap<uint64_t, TGlyphRef> FGlyphs;
  std::map<std::pair<long, double>, bool> FStout;
  std::list<TEntry> FOrder;
  std::unordered_multimap<uint64_t, std::list<TEntry>::iterator> FIndex;
};

// The contour moved by (Dx, Dy), as far as it matters between Lo and Hi:
// every run of edges wholly left of Lo (or wholly right of Hi) becomes one
// straight edge on that side. Between Lo and Hi its winding is unchanged,
// and so is every edge that reaches in, so the outline there unites and
// offsets as the whole does.
void Trim(const CL::Path& P, CL::cInt Dx, CL::cInt Dy, CL::cInt Lo, CL::cInt Hi, CL::Paths& Out) {
  const size_t n = P.size();
  auto reaches = [&](size_t i) {
    const CL::IntPoint &a = P[i], &b = P[(i + 1) % n];
    return std::max(a.X, b.X) + Dx >= Lo && std::min(a.X, b.X) + Dx <= Hi;
  };
  CL::Path kept;
  kept.reserve(n);
  bool previous = reaches(n - 1);
  for (size_t i = 0; i < n; ++i) {
    const bool next = reaches(i);
    if (previous || next) kept.emplace_back(P[i].X + Dx, P[i].Y + Dy);
    previous = next;
  }
  if (!kept.empty()) Out.push_back(std::move(kept));
}

// Trimmed contours with the points outside Lo..Hi drawn in to just outside
// it where that changes nothing between: a point whose edges each run level
// or stay on its side. A level edge as long as the name (a rail's) then
// ends where the slab's outline does, wherever the name ends.
void Pull(CL::Paths& Paths, CL::cInt Lo, CL::cInt Hi) {
  for (CL::Path& p : Paths) {
    const size_t n = p.size();
    std::vector<CL::cInt> x(n);
    for (size_t i = 0; i < n; ++i) {
      x[i] = p[i].X;
      const CL::cInt to = p[i].X < Lo ? Lo - 1 : p[i].X > Hi ? Hi + 1 : p[i].X;
      if (to == p[i].X) continue;
      auto keeps = [&](const CL::IntPoint& O) {
        return O.Y == p[i].Y || ((O.X < Lo) == (p[i].X < Lo) && (O.X > Hi) == (p[i].X > Hi));
      };
      if (keeps(p[(i + n - 1) % n]) && keeps(p[(i + 1) % n])) x[i] = to;
    }
    for (size_t i = 0; i < n; ++i) p[i].X = x[i];
  }
}

// Everything between X = Left and X = Right.
CL::Path Band(CL::cInt Left, CL::cInt Right) {
  return CL::Path{{Left, -Far}, {Right, -Far}, {Right, Far}, {Left, Far}};
}

// The pieces of Paths between the slab's edges, and where each meets them.
std::vector<TPart> Parts(const CL::Paths& Paths, CL::cInt Left, CL::cInt Right) {
  const TPieces pieces = IntersectionPieces(Paths, {Band(Left, Right)});
  std::vector<TPart> parts;
  parts.reserve(pieces.size());
  for (const CL::Paths& piece : pieces) {
    TPart& part = parts.emplace_back();
    const CL::Path& p = piece.front();
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      if (p[i].X != p[j].X || p[i].Y == p[j].Y) continue;
      const TSpan span{std::min(p[i].Y, p[j].Y), std::max(p[i].Y, p[j].Y)};
      if (p[i].X == Left) part.Left.push_back(span);
      if (p[i].X == Right) part.Right.push_back(span);
    }
  }
  return parts;
}

// A slab's pieces from its key, the glyphs named in it at hand; in the
// slab's own frame, its origin at 0.
TSlab Work(const TSlabKey& Key, const std::vector<TGlyphRef>& Glyphs, CL::cInt Reach) {
  TSlab slab;
  CL::Paths contours = Key.Content;
  for (size_t g = 0; g < Glyphs.size(); ++g) {
    const TFlatGlyph& glyph = *Glyphs[g];
    const CL::cInt dx = Key.Glyphs[3 * g + 1], dy = Key.Glyphs[3 * g + 2];
    for (size_t i = 0; i < glyph.Contours.size(); ++i)
      if (glyph.Hi[i] + dx >= Key.Left - Reach && glyph.Lo[i] + dx <= Key.Right + Reach)
        Trim(glyph.Contours[i], dx, dy, Key.Left - Reach, Key.Right + Reach, contours);
  }
  // As BuildGeometry unites the glyphs.
  const CL::Paths all = Joined(UnionPieces(contours));
  slab.Plain = Parts(all, Key.Left, Key.Right);
  // As CheckCut erodes the pattern: both depths from one offset.
  const auto [less, more] = Inflate(all, -(Key.Half - Key.Arc), -(Key.Half + Key.Arc), Key.Arc);
  slab.Less = Parts(less, Key.Left, Key.Right);
  slab.More = Parts(more, Key.Left, Key.Right);
  // As CheckCut looks for slits, within the slab: a gap that reaches its
  // edges may go on in the next one, so only the full check can tell.
  const TClosing closing = ClosingFor(Key.Blade);
  CL::Paths beyond{Band(-Far, Key.Left), Band(Key.Right, Far)};
  for (CL::Path& p : beyond) MakeOuter(p);
  const TPieces found = NarrowGaps(all, closing, beyond);
  for (const CL::Paths& gap : found) {
    const TBounds b = Bounds(gap.front());
    const bool edge = b.Left <= Key.Left || b.Right >= Key.Right;
    // Lengths near a slit's may count either way in the full check.
    if (edge || GapLength(gap.front()) > 0.8 * closing.Longest) {
      slab.Gapless = false;
      break;
    }
  }
  return slab;
}

// Pieces joined across the slabs' shared edges, where they meet along a
// stretch (not at a point).
class TJoin {
 public:
  int Add(int N) {
    const int first = static_cast<int>(FUp.size());
    for (int i = 0; i < N; ++i) FUp.push_back(first + i);
    return first;
  }
  void Meet(const std::vector<TPart>& A, int FirstA, const std::vector<TPart>& B, int FirstB) {
    for (size_t i = 0; i < A.size(); ++i)
      for (size_t j = 0; j < B.size(); ++j)
        if (Touch(A[i].Right, B[j].Left))
          Unite(FirstA + static_cast<int>(i), FirstB + static_cast<int>(j));
  }
  int Size() const { return static_cast<int>(FUp.size()); }
  int Root(int I) {
    while (FUp[I] != I) I = FUp[I] = FUp[FUp[I]];
    return I;
  }

 private:
  static bool Touch(const std::vector<TSpan>& A, const std::vector<TSpan>& B) {
    for (const TSpan& a : A)
      for (const TSpan& b : B)
        if (std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom)) return true;
    return false;
  }
  void Unite(int A, int B) { FUp[Root(A)] = Root(B); }
  std::vector<int> FUp;
};

// Slabs side by side as one: their pieces joined where they meet, each
// joined piece meeting the row's left edge where it meets the first slab's,
// and its right edge where it meets the last one's.
std::vector<TPart> Chain(const std::vector<std::shared_ptr<const TSlab>>& Row,
                         std::vector<TPart> TSlab::*Which) {
  TJoin join;
  std::vector<int> first;
  for (size_t i = 0; i < Row.size(); ++i) {
    const std::vector<TPart>& parts = (*Row[i]).*Which;
    first.push_back(join.Add(static_cast<int>(parts.size())));
    if (i > 0) join.Meet((*Row[i - 1]).*Which, first[i - 1], parts, first[i]);
  }
  std::vector<int> index(static_cast<size_t>(join.Size()), -1);
  std::vector<TPart> out;
  for (size_t i = 0; i < Row.size(); ++i) {
    const std::vector<TPart>& parts = (*Row[i]).*Which;
    for (size_t p = 0; p < parts.size(); ++p) {
      int& at = index[static_cast<size_t>(join.Root(first[i] + static_cast<int>(p)))];
      if (at < 0) {
        at = static_cast<int>(out.size());
        out.emplace_back();
      }
      TPart& part = out[static_cast<size_t>(at)];
      if (i == 0) part.Left.insert(part.Left.end(), parts[p].Left.begin(), parts[p].Left.end());
      if (i + 1 == Row.size())
        part.Right.insert(part.Right.end(), parts[p].Right.begin(), parts[p].Right.end());
    }
  }
  return out;
}

TSlab Chain(const std::vector<std::shared_ptr<const TSlab>>& Row) {
  const bool gapless = std::all_of(Row.begin(), Row.end(), [](const auto& S) { return S->Gapless; });
  return {Chain(Row, &TSlab::Plain), Chain(Row, &TSlab::Less), Chain(Row, &TSlab::More), gapless};
}

// A cut-safe pattern's letter as the glyph cache knows it: the weld's ids
// with the top bit set, apart from the layout's glyph ids.
constexpr uint64_t LetterSource = uint64_t(1) << 63;

CL::cInt FloorTo(CL::cInt V, CL::cInt Step) {
  const CL::cInt q = V / Step;
  return (q * Step > V ? q - 1 : q) * Step;
}

}  // namespace

TSlabCount CountBySlabs(const TPatternShape& Shape, double Bridge, double Blade) {
  TSlabCount count;
  const TPatternShape::TOutline* outline = Shape.Outline();
  if (!outline || outline->Path.isEmpty()) return count;
  // The face's slabs; a line with no face keeps nothing.
  TSlabCache local;
  TSlabCache& cache = outline->Face ? outline->Face->Part<TSlabCache>() : local;
  // Flattened as BuildGeometry flattens for the check, a glyph at a time,
  // each put at its place to the micrometre; a cut-safe pattern as one.
  const TScale k = TScale::At(Shape.Spec().Size);
  const TMicrons tolerance(CheckTolerance(Bridge));
  struct TPlaced {
    TGlyphRef Glyph;
    CL::cInt X = 0, Y = 0;
  };
  std::vector<TPlaced> placed;
  std::vector<CL::cInt> pens;
  // A cut-safe pattern's outline, made anew at every change: whole, its
  // slabs from the letters' places and known by what they hold.
  const bool byContent = outline->Glyphs.empty();
  if (byContent) {
    placed.push_back({cache.Glyph(outline->Path, 0, k, tolerance), 0, 0});
    pens.assign(outline->LetterX.begin(), outline->LetterX.end());
  } else {
    for (const TPatternShape::TOutline::TGlyph& glyph : outline->Glyphs) {
      const QPainterPath& path = glyph.Own;
      const QPointF at = glyph.At;
      if (path.isEmpty()) continue;
      placed.push_back({cache.Glyph(path, glyph.Id, k, tolerance), ToClipper(k(at.x()).Value),
                        ToClipper(k(at.y()).Value)});
      pens.push_back(placed.back().X);
    }
  }
  std::erase_if(placed, [](const TPlaced& P) { return P.Glyph->Contours.empty(); });
  if (placed.empty()) return count;
  CL::cInt lo = placed.front().Glyph->Left + placed.front().X, hi = lo;
  for (const TPlaced& p : placed) {
    lo = std::min(lo, p.Glyph->Left + p.X);
    hi = std::max(hi, p.Glyph->Right + p.X);
  }
  // As CheckCut erodes.
  const auto [half, arc] = ErosionFor(THundredths(Bridge));
  // What the erosion leaves in a slab follows from the outline within half
  // (and a little) of it: an offset point lies within that of the point it
  // comes from. A margin beyond, so that an edge the trim cuts short is long
  // enough for the rounding of its new end to turn its offset far less than
  // the arc tolerance the counts allow for.
  // A gap the blade cannot pass follows from the outline within the blade's
  // width of it (grown by half, shrunk back by half).
  const TClosing closing = ClosingFor(THundredths(Blade));
  const auto reach =
      static_cast<CL::cInt>(std::ceil(std::max(half + arc, 2 * closing.Half + closing.Noise + closing.Arc).Value)) +
      200;

  // Slabs from each glyph's pen to the next one's, at most SlabWidth wide,
  // each from its pen: a glyph whose neighbours are as before keeps its
  // slabs wherever it moves along the line.
  std::sort(pens.begin(), pens.end());
  pens.erase(std::unique(pens.begin(), pens.end()), pens.end());
  if (pens.empty() || pens.front() > lo) pens.insert(pens.begin(), FloorTo(lo, SlabWidth));
  const auto none = std::make_shared<const TSlab>();
  // The key of the slab from Left to Right with its origin at Origin, and
  // the glyphs it names.
  std::vector<TGlyphRef> used;
  auto keyOf = [&](CL::cInt Left, CL::cInt Right, CL::cInt Origin) {
    TSlabKey key;
    key.Left = Left - Origin;
    key.Right = Right - Origin;
    key.Half = half;
    key.Arc = arc;
    key.Blade = THundredths(Blade);
    used.clear();
    if (byContent) {
      const TFlatGlyph& all = *placed.front().Glyph;
      const CL::cInt from = Left - reach - Origin, to = Right + reach - Origin;
      for (size_t i = 0; i < all.Contours.size(); ++i)
        if (all.Hi[i] >= Left - reach && all.Lo[i] <= Right + reach)
          Trim(all.Contours[i], -Origin, 0, from, to, key.Content);
      Pull(key.Content, from, to);
      auto less = [](const CL::IntPoint& A, const CL::IntPoint& B) {
        return A.X != B.X ? A.X < B.X : A.Y < B.Y;
      };
      for (CL::Path& p : key.Content)
        std::rotate(p.begin(), std::min_element(p.begin(), p.end(), less), p.end());
      std::sort(key.Content.begin(), key.Content.end(), [&](const CL::Path& A, const CL::Path& B) {
        return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), less);
      });
    } else {
      for (const TPlaced& p : placed)
        if (p.Glyph->Right + p.X >= Left - reach && p.Glyph->Left + p.X <= Right + reach) {
          key.Glyphs.insert(key.Glyphs.end(), {p.Glyph->Id, p.X - Origin, p.Y});
          used.push_back(p.Glyph);
        }
    }
    key.Hash = HashOf(key);
    return key;
  };
  auto holds = [](const TSlabKey& Key) { return !Key.Glyphs.empty() || !Key.Content.empty(); };
  // A glyph's stretch, from its pen to the next, cut into slabs from its
  // pen: a glyph whose neighbours are as before keeps its slabs wherever it
  // moves along the line. Where two glyphs meet across a pen, the slabs on
  // either side of it both hold both glyphs: they are worked out as one, so
  // a keystroke works out each new pair of neighbours once.
  struct TCut {
    CL::cInt Left = 0, Right = 0, Origin = 0;
    bool First = false;  // its stretch's first
  };
  std::vector<TCut> cuts;
  for (size_t i = 0; i < pens.size(); ++i) {
    const CL::cInt end = i + 1 < pens.size() ? pens[i + 1] : std::max(hi, pens[i]);
    for (CL::cInt left = pens[i]; left < end; left += SlabWidth)
      cuts.push_back({left, std::min(left + SlabWidth, end), pens[i], left == pens[i]});
  }
  // The glyphs within reach of a stretch of the line, by their place in it.
  auto near = [&](const TCut& Cut) {
    std::vector<size_t> at;
    for (size_t g = 0; g < placed.size(); ++g)
      if (placed[g].Glyph->Right + placed[g].X >= Cut.Left - reach &&
          placed[g].Glyph->Left + placed[g].X <= Cut.Right + reach)
        at.push_back(g);
    return at;
  };
  std::vector<char> joined(cuts.size(), 0);  // worked out with the next as one
  for (size_t c = 0; !byContent && c + 1 < cuts.size(); ++c) {
    if (!cuts[c + 1].First || (c > 0 && joined[c - 1])) continue;
    const std::vector<size_t> a = near(cuts[c]), b = near(cuts[c + 1]);
    std::vector<size_t> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    joined[c] = both.size() >= 2;
  }
  auto slabOf = [&](CL::cInt Left, CL::cInt Right, CL::cInt Origin) {
    const TSlabKey key = keyOf(Left, Right, Origin);
    if (!holds(key)) return none;
    std::shared_ptr<const TSlab> slab = cache.Find(key);
    if (!slab) {
      slab = std::make_shared<const TSlab>(Work(key, used, reach));
      cache.Keep(key, slab);
    }
    return slab;
  };
  // The slabs of a stretch between its joined ends are kept as a whole as
  // well: a keystroke finds most of them so.
  std::vector<std::shared_ptr<const TSlab>> line;
  for (size_t c = 0; c < cuts.size();) {
    if (joined[c]) {
      line.push_back(slabOf(cuts[c].Left, cuts[c + 1].Right, cuts[c].Origin));
      c += 2;
      continue;
    }
    size_t d = c + 1;
    while (d < cuts.size() && !cuts[d].First && !joined[d]) ++d;
    const TSlabKey run = keyOf(cuts[c].Left, cuts[d - 1].Right, cuts[c].Origin);
    std::shared_ptr<const TSlab> whole = holds(run) ? cache.Find(run) : none;
    if (!whole) {
      std::vector<std::shared_ptr<const TSlab>> slabs;
      for (size_t e = c; e < d; ++e) slabs.push_back(slabOf(cuts[e].Left, cuts[e].Right, cuts[e].Origin));
      // One slab's key is the run's, and kept already.
      whole = slabs.size() == 1 ? slabs.front() : std::make_shared<const TSlab>(Chain(slabs));
      if (slabs.size() > 1) cache.Keep(run, whole);
    }
    line.push_back(whole);
    c = d;
  }
  const TSlab all = Chain(line);
  count.Pieces = static_cast<int>(all.Plain.size());
  count.Cores = static_cast<int>(all.Less.size());
  count.Sure = (all.Less.size() == 1) == (all.More.size() == 1);
  count.Gapless = all.Gapless;
  if (byContent) {
    // The full check asks it of each letter where the weld put it.
    const std::vector<QPainterPath>& inks = outline->LetterInks;
    count.Stout = inks.size() == outline->LetterIds.size();
    for (size_t i = 0; i < inks.size() && count.Stout; ++i)
      if (!inks[i].isEmpty())
        count.Stout = cache.Stout(
            *cache.Glyph(inks[i], LetterSource | outline->LetterIds[i], k, tolerance), half + arc, arc);
  } else {
    for (const TPlaced& p : placed)
      if (!cache.Stout(*p.Glyph, half + arc, arc)) {
        count.Stout = false;
        break;
      }
  }
  return count;
}

TCutCheck QuickCheckCut(const TPatternShape& Shape, double Bridge, double Blade) {
  const TSlabCount count = CountBySlabs(Shape, Bridge, Blade);
  TCutCheck check;
  check.Bridge = Bridge;
  check.Blade = Blade;
  if (count.Pieces == 0) return check;
  if (count.Pieces == 1 && count.Cores == 1 && count.Sure && count.Stout && count.Gapless) {
    check.Pieces = 1;
    return check;
  }
  return CheckCut(Shape, BuildGeometry(Shape, CheckTolerance(Bridge)), Bridge, Blade);
}

}  // namespace Pattern
