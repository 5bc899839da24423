#include "PatternGeometry.h"

#include <clipper.hpp>

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PatternClipper.h"
#include "PatternOutline.h"

namespace Pattern {

namespace CL = ClipperLib;

namespace {
// What llround gives (halves away from zero), without a call into the maths
// library for each of the many points a curve becomes.
CL::cInt Round(double X) {
  const auto i = static_cast<CL::cInt>(X);      // toward zero
  const double f = X - static_cast<double>(i);  // exact: no bits are lost
  return f >= 0.5 ? i + 1 : f <= -0.5 ? i - 1 : i;
}
CL::IntPoint At(double X, double Y) { return CL::IntPoint(Round(X), Round(Y)); }
}  // namespace

CL::Paths Flatten(const QPainterPath& Path, double K, double Tolerance) {
  CL::Paths paths;
  CL::Path* current = nullptr;
  QPointF last;
  auto add = [&](const QPointF& P) {
    const CL::IntPoint q = At(P.x() * K, P.y() * K);
    if (current->empty() || current->back() != q) current->push_back(q);
  };
  for (int i = 0; i < Path.elementCount(); ++i) {
    const QPainterPath::Element e = Path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        paths.emplace_back();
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
        i += 2;
        // The chord error of n equal steps of a cubic is at most
        // (3/4)·max|second difference| / n² (scaled to the output).
        const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
        const double m =
            std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y())) * K;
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
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [](const CL::Path& p) { return p.size() < 3; }),
              paths.end());
  return paths;
}

namespace {

TContour ToContour(const CL::Path& Path) {
  TContour c;
  c.reserve(Path.size());
  for (const CL::IntPoint& p : Path) c.push_back({p.X, p.Y});
  return c;
}

CL::Path ToPath(const TContour& Contour) {
  CL::Path p;
  p.reserve(Contour.size());
  for (const TGeoPoint& q : Contour) p.emplace_back(q.X, q.Y);
  return p;
}

CL::Paths WithHoles(const CL::PolyNode& Outer) {
  CL::Paths paths{Outer.Contour};
  for (const CL::PolyNode* hole : Outer.Childs) paths.push_back(hole->Contour);
  return paths;
}

CL::IntRect Bounds(const CL::Paths& Paths) {
  CL::IntRect r{0, 0, 0, 0};
  bool first = true;
  for (const CL::Path& path : Paths)
    for (const CL::IntPoint& p : path) {
      if (first) r = {p.X, p.Y, p.X, p.Y}, first = false;
      r.left = std::min(r.left, p.X), r.right = std::max(r.right, p.X);
      r.top = std::min(r.top, p.Y), r.bottom = std::max(r.bottom, p.Y);
    }
  return r;
}

CL::Paths Offset(const CL::Paths& Paths, double Delta, double ArcTolerance) {
  CL::ClipperOffset offset(2.0, ArcTolerance);
  offset.AddPaths(Paths, CL::jtRound, CL::etClosedPolygon);
  CL::Paths out;
  offset.Execute(out, Delta);
  return out;
}

bool Overlap(const CL::Paths& A, const CL::Paths& B) {
  CL::Clipper c;
  c.AddPaths(A, CL::ptSubject, true);
  c.AddPaths(B, CL::ptClip, true);
  CL::Paths out;
  c.Execute(CL::ctIntersection, out, CL::pftNonZero, CL::pftNonZero);
  return !out.empty();
}

// The area of an outer contour less its holes (the first path, then the holes).
double Area(const CL::Paths& OuterAndHoles) {
  double a = 0;
  for (size_t i = 0; i < OuterAndHoles.size(); ++i)
    a += (i == 0 ? 1 : -1) * std::abs(CL::Area(OuterAndHoles[i]));
  return a;
}

}  // namespace

void CollectOuters(const CL::PolyNode& Node, std::vector<const CL::PolyNode*>& Out) {
  for (const CL::PolyNode* child : Node.Childs) {
    if (!child->IsHole()) Out.push_back(child);
    CollectOuters(*child, Out);
  }
}

TErosion ErosionFor(double Bridge) {
  const double half = Bridge * GeoPerUnit / 2;
  return {half, std::max(ChordTolerance, half / 20)};
}

TClosing ClosingFor(double Blade) {
  const double half = Blade * GeoPerUnit / 2;
  const double arc = std::max(ChordTolerance / 2, half / 40);
  return {half, arc, 2 * arc, 2 * Blade * GeoPerUnit};
}

void NarrowGaps(const CL::Paths& All, const TClosing& Closing, CL::PolyTree& Out) {
  CL::ClipperOffset offset(2.0, Closing.Arc);
  offset.AddPaths(All, CL::jtRound, CL::etClosedPolygon);
  CL::Paths grown, closed, hair;
  offset.Execute(grown, Closing.Half);
  offset.Execute(hair, Closing.Noise);
  CL::ClipperOffset back(2.0, Closing.Arc);
  back.AddPaths(grown, CL::jtRound, CL::etClosedPolygon);
  back.Execute(closed, -Closing.Half);
  CL::Clipper gaps;
  gaps.AddPaths(closed, CL::ptSubject, true);
  gaps.AddPaths(hair, CL::ptClip, true);
  gaps.Execute(CL::ctDifference, Out, CL::pftNonZero, CL::pftNonZero);
}

double GapLength(const CL::Path& Outer) {
  if (Outer.empty()) return 0;
  CL::cInt l = Outer.front().X, r = l, t = Outer.front().Y, b = t;
  for (const CL::IntPoint& p : Outer) {
    l = std::min(l, p.X), r = std::max(r, p.X);
    t = std::min(t, p.Y), b = std::max(b, p.Y);
  }
  return std::hypot(static_cast<double>(r - l), static_cast<double>(b - t));
}

TPatternGeometry BuildGeometry(const TPatternShape& Shape, double Tolerance) {
  TPatternGeometry geometry;
  const TPatternShape::TOutline* outline = Shape.Outline();
  if (!outline || outline->Path.isEmpty()) return geometry;
  const double k = Shape.Spec().Size / RefSize * GeoPerUnit;
  CL::Clipper clipper;
  clipper.AddPaths(Flatten(outline->Path, k, Tolerance), CL::ptSubject, true);
  CL::PolyTree tree;
  // Glyph outlines wind one way round their ink and the other round holes.
  clipper.Execute(CL::ctUnion, tree, CL::pftNonZero, CL::pftNonZero);
  std::vector<const CL::PolyNode*> outers;
  CollectOuters(tree, outers);
  for (const CL::PolyNode* node : outers) {
    TPiece piece;
    piece.Outer = ToContour(node->Contour);
    for (const CL::PolyNode* hole : node->Childs) piece.Holes.push_back(ToContour(hole->Contour));
    geometry.Pieces.push_back(std::move(piece));
  }
  if (geometry.Pieces.empty()) return geometry;
  auto left = [](const TPiece& P) {
    int64_t x = P.Outer.front().X;
    for (const TGeoPoint& q : P.Outer) x = std::min(x, q.X);
    return x;
  };
  std::stable_sort(geometry.Pieces.begin(), geometry.Pieces.end(),
                   [&](const TPiece& A, const TPiece& B) { return left(A) < left(B); });
  const TGeoPoint first = geometry.Pieces.front().Outer.front();
  geometry.Left = geometry.Right = first.X;
  geometry.Top = geometry.Bottom = first.Y;
  for (const TPiece& piece : geometry.Pieces)
    for (const TGeoPoint& q : piece.Outer) {
      geometry.Left = std::min(geometry.Left, q.X);
      geometry.Right = std::max(geometry.Right, q.X);
      geometry.Top = std::min(geometry.Top, q.Y);
      geometry.Bottom = std::max(geometry.Bottom, q.Y);
    }
  return geometry;
}

namespace {

TCutMark MarkAround(const TPatternShape& Shape, const CL::IntRect& R, double MinRadius, TCutFault Kind) {
  TCutMark mark;
  mark.Kind = Kind;
  mark.X = (R.left + R.right) / 2.0 / GeoPerUnit;
  mark.Y = (R.top + R.bottom) / 2.0 / GeoPerUnit;
  mark.Radius =
      std::max(MinRadius, std::hypot(R.right - R.left, R.bottom - R.top) / 2.0 / GeoPerUnit);
  const TPatternShape::TLetterPlace place = Shape.LetterPlaceAt(mark.X);
  mark.Letter = place.Letter;
  mark.Offset = place.Offset;
  mark.Number = place.Number;
  return mark;
}

}  // namespace

namespace {

// The joints the saw breaks: each core grown back to its full width; what
// is left of the pattern outside them is too narrow, and a narrow part
// touching two cores is such a joint.
void MarkJoints(const TPatternShape& Shape, const CL::Paths& All, const std::vector<const CL::PolyNode*>& Cores,
                double Half, double Arc, double MinRadius, std::vector<TCutMark>& Marks) {
  if (Cores.empty()) {
    // Nothing is wider than the bridge anywhere.
    Marks.push_back(MarkAround(Shape, Bounds(All), MinRadius, cfNarrowJoint));
    return;
  }
  const size_t before = Marks.size();
  const double slack = std::max(2 * ChordTolerance, Half / 10);
  std::vector<CL::Paths> grown;
  for (const CL::PolyNode* core : Cores) grown.push_back(Offset(WithHoles(*core), Half + slack, Arc));
  CL::Clipper rest;
  rest.AddPaths(All, CL::ptSubject, true);
  for (const CL::Paths& g : grown) rest.AddPaths(g, CL::ptClip, true);
  CL::PolyTree thin;
  rest.Execute(CL::ctDifference, thin, CL::pftNonZero, CL::pftNonZero);
  std::vector<const CL::PolyNode*> parts;
  CollectOuters(thin, parts);
  for (const CL::PolyNode* part : parts) {
    if (Area(WithHoles(*part)) <= 0) continue;
    const CL::Paths near = Offset(WithHoles(*part), 2 * slack, Arc);
    int touching = 0;
    for (const CL::Paths& g : grown)
      if (Overlap(near, g) && ++touching >= 2) break;
    if (touching >= 2) Marks.push_back(MarkAround(Shape, Bounds({part->Contour}), MinRadius, cfNarrowJoint));
  }
  if (Marks.size() == before) {
    // The joint could not be told apart: mark every core but the largest.
    size_t main = 0;
    for (size_t i = 1; i < Cores.size(); ++i)
      if (Area(WithHoles(*Cores[i])) > Area(WithHoles(*Cores[main]))) main = i;
    for (size_t i = 0; i < Cores.size(); ++i)
      if (i != main) Marks.push_back(MarkAround(Shape, Bounds({Cores[i]->Contour}), MinRadius, cfNarrowJoint));
  }
}

// Every letter, and every part of one, must keep some of the cores: a part
// with none is thinner than the bridge everywhere, and the saw takes it.
void MarkThinParts(const TPatternShape& Shape, const std::vector<const CL::PolyNode*>& Cores, double Tolerance,
                   double MinRadius, std::vector<TCutMark>& Marks) {
  const TPatternShape::TOutline* outline = Shape.Outline();
  std::vector<const QPainterPath*> letters;
  if (!outline->Glyphs.empty()) {
    for (const TPatternShape::TOutline::TGlyph& g : outline->Glyphs) letters.push_back(&g.Path);
  } else {
    for (const QPainterPath& p : outline->LetterInks) letters.push_back(&p);
  }
  std::vector<CL::Paths> cores;
  std::vector<CL::IntRect> boxes;
  for (const CL::PolyNode* core : Cores) {
    cores.push_back(WithHoles(*core));
    boxes.push_back(Bounds({core->Contour}));
  }
  const double k = Shape.Spec().Size / RefSize * GeoPerUnit;
  for (const QPainterPath* letter : letters) {
    if (letter->isEmpty()) continue;
    CL::Clipper unite;
    unite.AddPaths(Flatten(*letter, k, Tolerance), CL::ptSubject, true);
    CL::PolyTree tree;
    unite.Execute(CL::ctUnion, tree, CL::pftNonZero, CL::pftNonZero);
    std::vector<const CL::PolyNode*> parts;
    CollectOuters(tree, parts);
    for (const CL::PolyNode* part : parts) {
      const CL::IntRect box = Bounds({part->Contour});
      bool kept = false;
      for (size_t i = 0; i < cores.size() && !kept; ++i) {
        const CL::IntRect& c = boxes[i];
        if (c.right < box.left || c.left > box.right || c.bottom < box.top || c.top > box.bottom) continue;
        kept = Overlap(WithHoles(*part), cores[i]);
      }
      if (!kept) Marks.push_back(MarkAround(Shape, box, MinRadius, cfThinPart));
    }
  }
}

// Gaps narrower than the blade that run further than a rounded corner.
void MarkSlits(const TPatternShape& Shape, const CL::Paths& All, double Blade, double MinRadius,
               std::vector<TCutMark>& Marks) {
  const TClosing closing = ClosingFor(Blade);
  CL::PolyTree gaps;
  NarrowGaps(All, closing, gaps);
  std::vector<const CL::PolyNode*> found;
  CollectOuters(gaps, found);
  for (const CL::PolyNode* gap : found)
    if (GapLength(gap->Contour) > closing.Longest)
      Marks.push_back(MarkAround(Shape, Bounds({gap->Contour}), MinRadius, cfNarrowSlit));
}

}  // namespace

bool TCutCheck::Has(TCutFault Kind) const {
  if (Fault == Kind) return true;
  return std::any_of(Marks.begin(), Marks.end(), [&](const TCutMark& M) { return M.Kind == Kind; });
}

TCutCheck CheckCut(const TPatternShape& Shape, const TPatternGeometry& Geometry, double Bridge, double Blade) {
  TCutCheck check;
  check.Bridge = Bridge;
  check.Blade = Blade;
  check.Pieces = static_cast<int>(Geometry.Pieces.size());
  if (Geometry.Empty()) return check;
  // A mark is never smaller than this, so it is seen at any zoom.
  const double minRadius = 150;
  // Each piece as Clipper's paths (outer first), and all of them together.
  std::vector<CL::Paths> pieces;
  CL::Paths all;
  for (const TPiece& piece : Geometry.Pieces) {
    CL::Paths& p = pieces.emplace_back(CL::Paths{ToPath(piece.Outer)});
    for (const TContour& hole : piece.Holes) p.push_back(ToPath(hole));
    all.insert(all.end(), p.begin(), p.end());
  }
  if (check.Pieces > 1) {
    // Every piece but the largest is loose.
    auto larger = [](const CL::Paths& A, const CL::Paths& B) { return Area(A) < Area(B); };
    const size_t main = std::max_element(pieces.begin(), pieces.end(), larger) - pieces.begin();
    for (size_t i = 0; i < pieces.size(); ++i)
      if (i != main) check.Marks.push_back(MarkAround(Shape, Bounds({pieces[i].front()}), minRadius, cfLoosePieces));
    check.Fault = cfLoosePieces;
    return check;
  }
  const auto [half, arc] = ErosionFor(Bridge);
  CL::ClipperOffset erode(2.0, arc);
  erode.AddPaths(all, CL::jtRound, CL::etClosedPolygon);
  CL::PolyTree eroded;
  erode.Execute(eroded, -half);
  std::vector<const CL::PolyNode*> cores;
  CollectOuters(eroded, cores);
  if (cores.size() != 1) {
    check.Fault = cfNarrowJoint;
    MarkJoints(Shape, all, cores, half, arc, minRadius, check.Marks);
  }
  const double tolerance = std::max(ChordTolerance, half / 10);
  MarkThinParts(Shape, cores, tolerance, minRadius, check.Marks);
  MarkSlits(Shape, all, Blade, minRadius, check.Marks);
  if (check.Fault == cfNone)
    for (const TCutFault kind : {cfThinPart, cfNarrowSlit})
      if (check.Fault == cfNone && check.Has(kind)) check.Fault = kind;
  return check;
}

double CheckTolerance(double Bridge) {
  return std::max(ChordTolerance, Bridge * GeoPerUnit / 20);
}

std::string CutMessage(const TCutCheck& Check, double Bridge, TLengthUnit Unit) {
  auto letters = [&] {
    std::string list;
    int n = 0;
    for (const TCutMark& mark : Check.Marks) {
      if (mark.Letter.empty() || list.find("'" + mark.Letter + "'") != std::string::npos) continue;
      if (++n > 4) {
        list += ", \u2026";
        break;
      }
      if (!list.empty()) list += ", ";
      list += "'" + mark.Letter + "'";
    }
    return list;
  };
  switch (Check.Fault) {
    case cfNone:
      return {};
    case cfLoosePieces: {
      char head[96];
      std::snprintf(head, sizeof head, "The pattern falls into %d pieces", Check.Pieces);
      const std::string where = letters();
      return std::string(head) + (where.empty() ? "" : " (loose: " + where + ")") +
             " \u2014 choose a pattern font";
    }
    case cfNarrowJoint: {
      const std::string where = letters();
      return "A joint narrower than " + FormatLength(Bridge, Unit) +
             (where.empty() ? "" : " near the " + where) +
             " \u2014 raise the size or choose another font";
    }
    case cfThinPart: {
      // Each letter by its place: a name may hold the same letter twice.
      for (const TCutMark& mark : Check.Marks)
        if (mark.Kind == cfThinPart && !mark.Letter.empty())
          return "The '" + mark.Letter + "' (letter " + std::to_string(mark.Number) +
                 ") is thinner than " + FormatLength(Bridge, Unit) +
                 ": it breaks away \u2014 raise the size or choose another font";
      return "A part thinner than " + FormatLength(Bridge, Unit) +
             " breaks away \u2014 raise the size or choose another font";
    }
    case cfNarrowSlit: {
      for (const TCutMark& mark : Check.Marks)
        if (mark.Kind == cfNarrowSlit && !mark.Letter.empty())
          return "A slit narrower than the " + FormatLength(Check.Blade, Unit) + " blade at the '" +
                 mark.Letter + "' (letter " + std::to_string(mark.Number) +
                 "): the saw cannot cut it \u2014 raise the size or choose another font";
      return "A slit narrower than the " + FormatLength(Check.Blade, Unit) +
             " blade: the saw cannot cut it \u2014 raise the size or choose another font";
    }
  }
  return {};
}

}  // namespace Pattern
