/*
 * Wraps the Clipper library's polygon operations and builds the search for narrow gaps and joints
 * on them. Flatten turns a Qt path into integer outlines, which the set operations and offsets
 * take and return either as flat Paths or as TPieces, one entry for each separate part. In a piece
 * the outer contour comes first and its holes follow, and Area and Largest depend on that order.
 * ErosionFor, ClosingFor and JointSlack derive distances from a bridge or blade, and NarrowGaps
 * and NarrowJoints work with such distances by growing, shrinking and subtracting.
 */
#include "PatternClipper.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "PatternGeometry.h"

namespace Pattern {

namespace {

// Outer nodes below Node at any depth, each with its holes, their points
// moved out of the tree (which is dropped after).
void CollectPieces(CL::PolyNode& Node, TPieces& Out) {
  // The walk goes down through holes too, so an island inside a hole becomes a piece of its own.
  // The reference piece must not be used after the recursive call, which may reallocate Out.
  for (CL::PolyNode* child : Node.Childs) {
    if (!child->IsHole()) {
      CL::Paths& piece = Out.emplace_back();
      piece.reserve(1 + child->Childs.size());
      piece.push_back(std::move(child->Contour));
      for (CL::PolyNode* hole : child->Childs) piece.push_back(std::move(hole->Contour));
    }
    CollectPieces(*child, Out);
  }
}

TPieces PiecesOf(CL::PolyTree& Tree) {
  TPieces pieces;
  CollectPieces(Tree, pieces);
  return pieces;
}

template <class TOut>
void Execute(CL::ClipType Type, const CL::Paths& A, const CL::Paths* B, TOut& Out) {
  // With nonzero filling, overlapping contours wound alike unite, while a hole wound against its
  // outer contour stays open. A null B leaves A alone, as the union of one set needs.
  CL::Clipper c;
  c.AddPaths(A, CL::ptSubject, true);
  if (B) c.AddPaths(*B, CL::ptClip, true);
  c.Execute(Type, Out, CL::pftNonZero, CL::pftNonZero);
}

CL::Paths Paths(CL::ClipType Type, const CL::Paths& A, const CL::Paths* B) {
  CL::Paths out;
  Execute(Type, A, B, out);
  return out;
}

TPieces Pieces(CL::ClipType Type, const CL::Paths& A, const CL::Paths* B) {
  CL::PolyTree tree;
  Execute(Type, A, B, tree);
  return PiecesOf(tree);
}

// Every offset of the module: round corners within Arc (the offset is made
// with the same arc tolerance), closed outlines.
void AddTo(CL::ClipperOffset& Offset, const CL::Paths& Paths) {
  Offset.AddPaths(Paths, CL::jtRound, CL::etClosedPolygon);
}

template <class TOut>
void Offset(const CL::Paths& Paths, TMicrons Delta, TMicrons Arc, TOut& Out) {
  // The 2.0 is the miter limit, which round joins do not use. A negative Delta shrinks the
  // outlines.
  CL::ClipperOffset offset(2.0, Arc.Value);
  AddTo(offset, Paths);
  offset.Execute(Out, Delta.Value);
}

}  // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. X must fit in cInt, or the cast is
// undefined.
CL::cInt ToClipper(double X) {
  // What llround gives, without a call into the maths library for each of
  // the many points a curve becomes.
  const auto i = static_cast<CL::cInt>(X);      // toward zero
  const double f = X - static_cast<double>(i);  // exact: no bits are lost
  return f >= 0.5 ? i + 1 : f <= -0.5 ? i - 1 : i;
}

CL::Paths Flatten(const QPainterPath& Path, double K, double Tolerance) {
  CL::Paths paths;
  CL::Path* current = nullptr;
  QPointF last;
  auto add = [&](const QPointF& P) {
    const CL::IntPoint q = PointAt(P.x() * K, P.y() * K);
    if (current->empty() || current->back() != q) current->push_back(q);
  };
  for (int i = 0; i < Path.elementCount(); ++i) {
    const QPainterPath::Element e = Path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        paths.emplace_back();
        // The pointer is taken afresh for each outline, since emplace_back may move the earlier
        // ones.
        current = &paths.back();
        last = e;
        add(last);
        break;
      case QPainterPath::LineToElement:
        if (!current) break;
        last = e;
        add(last);
        break;
      case QPainterPath::CurveToElement: {
        if (!current || i + 2 >= Path.elementCount()) break;
        const QPointF p0 = last, p1 = e, p2 = Path.elementAt(i + 1), p3 = Path.elementAt(i + 2);
        // Qt stores a cubic as three elements; the two after the first are used up here.
        i += 2;
        // The chord error of n equal steps of a cubic is at most
        // (3/4)·max|second difference| / n² (scaled to the output).
        const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
        const double m =
            std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y())) * K;
        // With m = 400 and a tolerance of 3, the root of 100 gives 10 steps. A straight curve
        // still gets one step, and the cap of 256 wins over the tolerance on very large curves.
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * m / Tolerance))), 1, 256);
        for (int s = 1; s <= n; ++s) {
          const double t = static_cast<double>(s) / n, u = 1 - t;
          add(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
        last = p3;
        break;
      }
      default:
        break;
    }
  }
  // A closing point equal to the first adds nothing to a closed polygon.
  for (CL::Path& p : paths)
    if (p.size() > 1 && p.front() == p.back()) p.pop_back();
  // Fewer than three points enclose no area.
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [](const CL::Path& p) { return p.size() < 3; }),
              paths.end());
  return paths;
}

CL::Paths Union(const CL::Paths& A) { return Paths(CL::ctUnion, A, nullptr); }
CL::Paths Union(const CL::Paths& A, const CL::Paths& B) { return Paths(CL::ctUnion, A, &B); }
CL::Paths Difference(const CL::Paths& A, const CL::Paths& B) { return Paths(CL::ctDifference, A, &B); }
CL::Paths Intersection(const CL::Paths& A, const CL::Paths& B) { return Paths(CL::ctIntersection, A, &B); }
bool Overlap(const CL::Paths& A, const CL::Paths& B) { return !Intersection(A, B).empty(); }

TPieces UnionPieces(const CL::Paths& A) { return Pieces(CL::ctUnion, A, nullptr); }
TPieces DifferencePieces(const CL::Paths& A, const CL::Paths& B) { return Pieces(CL::ctDifference, A, &B); }
TPieces IntersectionPieces(const CL::Paths& A, const CL::Paths& B) {
  return Pieces(CL::ctIntersection, A, &B);
}

CL::Paths Inflate(const CL::Paths& Paths, TMicrons Delta, TMicrons Arc) {
  CL::Paths out;
  Offset(Paths, Delta, Arc, out);
  return out;
}

TPieces InflatePieces(const CL::Paths& Paths, TMicrons Delta, TMicrons Arc) {
  CL::PolyTree tree;
  Offset(Paths, Delta, Arc, tree);
  return PiecesOf(tree);
}

std::pair<CL::Paths, CL::Paths> Inflate(const CL::Paths& Paths, TMicrons Delta1, TMicrons Delta2,
                                        TMicrons Arc) {
  // An offset's Execute leaves what was added intact.
  CL::ClipperOffset offset(2.0, Arc.Value);
  AddTo(offset, Paths);
  std::pair<CL::Paths, CL::Paths> out;
  offset.Execute(out.first, Delta1.Value);
  offset.Execute(out.second, Delta2.Value);
  return out;
}

CL::Paths Joined(const TPieces& Pieces) {
  CL::Paths all;
  for (const CL::Paths& piece : Pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

// Winding does not matter: an outer contour of 100 with a hole of 30 gives 70 either way. Paths
// holding several outer contours would be counted wrongly, so pass one piece at a time.
double Area(const CL::Paths& Piece) {
  double a = 0;
  for (size_t i = 0; i < Piece.size(); ++i) a += (i == 0 ? 1 : -1) * std::abs(CL::Area(Piece[i]));
  return a;
}

size_t Largest(const TPieces& Pieces) {
  // The first of equal pieces wins. An empty list also gives 0, so test for that before using it
  // as an index.
  size_t main = 0;
  for (size_t i = 1; i < Pieces.size(); ++i)
    if (Area(Pieces[i]) > Area(Pieces[main])) main = i;
  return main;
}

void TBounds::Add(const CL::Path& Path) {
  for (const CL::IntPoint& q : Path) {
    // The first point sets all four sides, so the starting values never count as a point.
    if (Empty) Left = Right = q.X, Top = Bottom = q.Y, Empty = false;
    Left = std::min(Left, q.X), Right = std::max(Right, q.X);
    Top = std::min(Top, q.Y), Bottom = std::max(Bottom, q.Y);
  }
}

void TBounds::Add(const CL::Paths& Paths) {
  for (const CL::Path& p : Paths) Add(p);
}

TBounds Bounds(const CL::Path& Path) {
  TBounds b;
  b.Add(Path);
  return b;
}

TBounds Bounds(const CL::Paths& Paths) {
  TBounds b;
  b.Add(Paths);
  return b;
}

void MakeOuter(CL::Path& Path) {
  if (!CL::Orientation(Path)) CL::ReversePath(Path);
}

// Arcs need be no finer than the chords of the geometry itself.
constexpr TMicrons FinestArc(ChordTolerance);

// Shrinking by half the bridge makes whatever is narrower than the bridge vanish. A bridge of 1000
// microns gives a half of 500 and an arc of at least 25.
TErosion ErosionFor(THundredths Bridge) {
  const TMicrons half = ToMicrons(Bridge) / 2;
  return {half, std::max(FinestArc, half / 20)};
}

TClosing ClosingFor(THundredths Blade) {
  const TMicrons half = ToMicrons(Blade) / 2;
  const TMicrons arc = std::max(FinestArc / 2, half / 40);
  return {half, arc, 2 * arc, 2 * ToMicrons(Blade)};
}

TPieces NarrowGaps(const CL::Paths& All, const TClosing& Closing, const CL::Paths& Beyond) {
  CL::ClipperOffset offset(2.0, Closing.Arc.Value);
  offset.AddPaths(All, CL::jtRound, CL::etClosedPolygon);
  // Growing by Half and shrinking again closes gaps narrower than twice Half. With a Half of 200,
  // a gap of 300 stays filled while one of 500 opens again. Subtracting hair, the outlines grown
  // by Noise, leaves the filled gaps without the slivers that rounded arcs make along the edges; a
  // gap no wider than twice Noise goes with them. Beyond must be wound as outer contours, or
  // overlaps would cancel.
  CL::Paths grown, hair;
  offset.Execute(grown, Closing.Half.Value);
  offset.Execute(hair, Closing.Noise.Value);
  // The offset's union winds its outer contours as Beyond's are wound: what
  // either covers is left out, in the one pass.
  hair.insert(hair.end(), Beyond.begin(), Beyond.end());
  return DifferencePieces(Inflate(grown, -Closing.Half, Closing.Arc), hair);
}

// This is the diagonal of the bounding box, so 300 by 400 gives 500; a bent gap is longer along
// its course.
TMicrons GapLength(const CL::Path& Outer) {
  if (Outer.empty()) return {};
  const TBounds b = Bounds(Outer);
  return TMicrons(std::hypot(static_cast<double>(b.Right - b.Left), static_cast<double>(b.Bottom - b.Top)));
}

// Twice the arc that ErosionFor gives for the same half.
TMicrons JointSlack(TMicrons Half) { return std::max(2 * FinestArc, Half / 10); }

// Each core is grown back separately, and what remains of All outside them is too thin for any
// core to reach. Such a part is a joint if it meets at least two different cores; a thin end on
// one core, or a loop back to the same core, is not.
TPieces NarrowJoints(const CL::Paths& All, const TPieces& Cores, const TJointSearch& Search) {
  std::vector<CL::Paths> grown;
  CL::Paths solid;
  for (const CL::Paths& core : Cores) {
    grown.push_back(Inflate(core, Search.Reach + Search.Slack, Search.GrowArc));
    solid.insert(solid.end(), grown.back().begin(), grown.back().end());
  }
  TPieces joints;
  for (CL::Paths& part : DifferencePieces(All, Search.United ? Union(solid) : solid)) {
    if (Area(part) <= 0) continue;
    // The part was cut off along the grown cores' edges, so it is widened to overlap the cores it
    // borders.
    const CL::Paths near = Inflate(part, 2 * Search.Slack, Search.NearArc);
    int touching = 0;
    for (const CL::Paths& g : grown)
      if (Overlap(near, g) && ++touching >= 2) break;
    if (touching >= 2) joints.push_back(std::move(part));
  }
  return joints;
}

}  // namespace Pattern
