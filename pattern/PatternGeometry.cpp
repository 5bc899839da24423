/*
 * Turns a pattern's outline into closed contours in whole microns and tests whether the sawn
 * result would hold together. BuildGeometry flattens and unites the outline; the grown and
 * mirrored variants are new geometries made from an existing one. CheckCut takes the shape along
 * with its geometry: the contours are tested for loose pieces, narrow joints, thin parts and
 * slits, while the shape tells which letter each mark belongs to. It records one main fault plus
 * the marks, and CutMessage words that fault for the user. Lengths passed in for the bridge, the
 * blade and growth are in hundredths and are converted on the way.
 */
#include "PatternGeometry.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PatternClipper.h"
#include "PatternOutline.h"

namespace Pattern {

namespace {

TContour ToContour(const CL::Path& Path) {
  TContour c;
  c.reserve(Path.size());
  for (const CL::IntPoint& p : Path) c.push_back({p.X, p.Y});
  return c;
}

// The inverse of ToContour. Points keep their order both ways, so a round trip leaves the winding
// as it was.
CL::Path ToPath(const TContour& Contour) {
  CL::Path p;
  p.reserve(Contour.size());
  for (const TGeoPoint& q : Contour) p.emplace_back(q.X, q.Y);
  return p;
}

}  // namespace

namespace {

// Pieces as geometry: from left to right, with their bounds.
TPatternGeometry GeometryOf(const TPieces& Pieces) {
  TPatternGeometry geometry;
  for (const CL::Paths& united : Pieces) {
    TPiece piece;
    // The first path of a piece is its outer contour and the rest are its holes, so a piece must
    // hold at least one path.
    piece.Outer = ToContour(united.front());
    for (size_t i = 1; i < united.size(); ++i) piece.Holes.push_back(ToContour(united[i]));
    geometry.Pieces.push_back(std::move(piece));
  }
  // The bounds below start from a real point, which an empty result does not have.
  if (geometry.Pieces.empty()) return geometry;
  auto left = [](const TPiece& P) {
    int64_t x = P.Outer.front().X;
    for (const TGeoPoint& q : P.Outer) x = std::min(x, q.X);
    return x;
  };
  std::stable_sort(geometry.Pieces.begin(), geometry.Pieces.end(),
                   [&](const TPiece& A, const TPiece& B) { return left(A) < left(B); });
  // Starting from a point of the pattern rather than from zero keeps the origin out of the bounds:
  // points from 500 to 900 give Left 500, not 0. Holes lie inside their outer contour and cannot
  // widen the bounds, so they are not visited.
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

}  // namespace

// Tolerance is in microns, unlike the bridge and blade elsewhere. A shape without an outline, or
// with an empty one, gives an empty geometry.
TPatternGeometry BuildGeometry(const TPatternShape& Shape, double Tolerance) {
  const TPatternShape::TOutline* outline = Shape.Outline();
  if (!outline || outline->Path.isEmpty()) return {};
  const TScale k = TScale::At(Shape.Spec().Size);
  // Glyph outlines wind one way round their ink and the other round holes.
  return GeometryOf(UnionPieces(Flatten(outline->Path, k, TMicrons(Tolerance))));
}

// By is in hundredths. Zero or a negative value returns the geometry unchanged, so this never
// shrinks a pattern.
TPatternGeometry GrownGeometry(const TPatternGeometry& Geometry, double By) {
  if (Geometry.Empty() || By <= 0) return Geometry;
  // Every contour goes into one call, so the pieces are grown together rather than one at a time.
  CL::Paths all;
  for (const TPiece& piece : Geometry.Pieces) {
    all.push_back(ToPath(piece.Outer));
    for (const TContour& hole : piece.Holes) all.push_back(ToPath(hole));
  }
  // Round corners, as a laser's beam leaves them.
  return GeometryOf(InflatePieces(all, ToMicrons(THundredths(By)), TMicrons(ChordTolerance)));
}

TPatternGeometry MirroredGeometry(const TPatternGeometry& Geometry) {
  TPatternGeometry mirrored = Geometry;
  // Reflecting about the middle of the bounds swaps Left and Right, so the copied bounds stay
  // correct. With Left 100 and Right 500 the axis is 600: a point at 100 moves to 500 and one at
  // 150 to 450.
  const int64_t axis = Geometry.Left + Geometry.Right;
  // Turned over, a contour runs the other way round: read backwards, it keeps its winding.
  auto turn = [axis](TContour& C) {
    for (TGeoPoint& p : C) p.X = axis - p.X;
    std::reverse(C.begin(), C.end());
  };
  for (TPiece& piece : mirrored.Pieces) {
    turn(piece.Outer);
    for (TContour& hole : piece.Holes) turn(hole);
  }
  // From left to right again, as the pieces' left edges now stand.
  auto left = [](const TPiece& P) {
    int64_t x = P.Outer.empty() ? 0 : P.Outer.front().X;
    for (const TGeoPoint& q : P.Outer) x = std::min(x, q.X);
    return x;
  };
  // Mirroring turns the order round. Reversing before the stable sort also turns round pieces that
  // share a left edge, which the sort alone would leave as they were.
  std::reverse(mirrored.Pieces.begin(), mirrored.Pieces.end());
  std::stable_sort(mirrored.Pieces.begin(), mirrored.Pieces.end(),
                   [&](const TPiece& A, const TPiece& B) { return left(A) < left(B); });
  return mirrored;
}

namespace {

// A mark is never smaller than this, so it is seen at any zoom.
constexpr THundredths MinMarkRadius(150);

// R is in microns, while the mark's position and radius are in hundredths.
TCutMark MarkAround(const TPatternShape& Shape, const TBounds& R, TCutFault Kind) {
  TCutMark mark;
  mark.Kind = Kind;
  mark.X = ToHundredths(TMicrons((R.Left + R.Right) / 2.0)).Value;
  mark.Y = ToHundredths(TMicrons((R.Top + R.Bottom) / 2.0)).Value;
  const TMicrons diagonal(std::hypot(R.Right - R.Left, R.Bottom - R.Top));
  // Half the diagonal makes the circle reach the corners of the box: 6000 by 8000 microns has a
  // diagonal of 10000 and so a radius of 5000 microns before conversion.
  mark.Radius = std::max(MinMarkRadius, ToHundredths(diagonal / 2.0)).Value;
  // The letter is looked up by the mark's horizontal centre alone.
  const TPatternShape::TLetterPlace place = Shape.LetterPlaceAt(mark.X);
  mark.Letter = place.Letter;
  mark.Offset = place.Offset;
  mark.Number = place.Number;
  return mark;
}

// The joints the saw breaks, as the weld finds the ones it thickens.
void MarkJoints(const TPatternShape& Shape, const CL::Paths& All, const TPieces& Cores, const TErosion& Erosion,
                std::vector<TCutMark>& Marks) {
  if (Cores.empty()) {
    // Nothing is wider than the bridge anywhere.
    Marks.push_back(MarkAround(Shape, Bounds(All), cfNarrowJoint));
    return;
  }
  // CheckCut comes here only when the core count is not one, so from this point there are at least
  // two cores.
  const TJointSearch search{Erosion.Half, JointSlack(Erosion.Half), Erosion.Arc, Erosion.Arc};
  const TPieces joints = NarrowJoints(All, Cores, search);
  for (const CL::Paths& joint : joints) Marks.push_back(MarkAround(Shape, Bounds(joint.front()), cfNarrowJoint));
  if (joints.empty()) {
    // The joint could not be told apart: mark every core but the largest.
    const size_t main = Largest(Cores);
    for (size_t i = 0; i < Cores.size(); ++i)
      if (i != main) Marks.push_back(MarkAround(Shape, Bounds(Cores[i].front()), cfNarrowJoint));
  }
}

// Every letter, and every part of one, must keep some of the cores: a part
// with none is thinner than the bridge everywhere, and the saw takes it.
void MarkThinParts(const TPatternShape& Shape, const TPieces& Cores, TMicrons Tolerance,
                   std::vector<TCutMark>& Marks) {
  // The outline is used without a null test: a non-empty geometry built from the same shape
  // implies that there is one.
  const TPatternShape::TOutline* outline = Shape.Outline();
  std::vector<QPainterPath> placed;
  std::vector<const QPainterPath*> letters;
  if (!outline->Glyphs.empty()) {
    // The reserve is required, not just faster: letters holds pointers into placed, and a
    // reallocation would leave them dangling.
    placed.reserve(outline->Glyphs.size());
    for (const TPatternShape::TOutline::TGlyph& g : outline->Glyphs)
      letters.push_back(&placed.emplace_back(g.Placed()));
  } else {
    for (const QPainterPath& p : outline->LetterInks) letters.push_back(&p);
  }
  std::vector<TBounds> boxes;
  // Boxes run parallel to Cores by index, so the cheap box test below can rule out a core before
  // the costly overlap test.
  for (const CL::Paths& core : Cores) boxes.push_back(Bounds(core.front()));
  const TScale k = TScale::At(Shape.Spec().Size);
  for (const QPainterPath* letter : letters) {
    if (letter->isEmpty()) continue;
    // A letter is split into its separate parts first, so the dot of an 'i' is tested apart from
    // its stem.
    for (const CL::Paths& part : UnionPieces(Flatten(*letter, k, Tolerance))) {
      const TBounds box = Bounds(part.front());
      bool kept = false;
      for (size_t i = 0; i < Cores.size() && !kept; ++i)
        kept = boxes[i].Meets(box) && Overlap(part, Cores[i]);
      if (!kept) Marks.push_back(MarkAround(Shape, box, cfThinPart));
    }
  }
}

// Gaps narrower than the blade that run further than a rounded corner.
void MarkSlits(const TPatternShape& Shape, const CL::Paths& All, THundredths Blade, std::vector<TCutMark>& Marks) {
  // The blade sets both the search for gaps and the length limit; a gap of exactly Longest is
  // still let pass.
  const TClosing closing = ClosingFor(Blade);
  for (const CL::Paths& gap : NarrowGaps(All, closing))
    if (GapLength(gap.front()) > closing.Longest)
      Marks.push_back(MarkAround(Shape, Bounds(gap.front()), cfNarrowSlit));
}

}  // namespace

bool TCutCheck::Has(TCutFault Kind) const {
  // Fault holds a single kind while the marks may hold several, so both are looked at.
  if (Fault == Kind) return true;
  return std::any_of(Marks.begin(), Marks.end(), [&](const TCutMark& M) { return M.Kind == Kind; });
}

TCutCheck CheckCut(const TPatternShape& Shape, const TPatternGeometry& Geometry, double Bridge, double Blade) {
  TCutCheck check;
  check.Bridge = Bridge;
  check.Blade = Blade;
  check.Pieces = static_cast<int>(Geometry.Pieces.size());
  // Nothing to cut: the result carries the bridge, the blade and a count of zero, with no marks.
  if (Geometry.Empty()) return check;
  // Each piece as Clipper's paths (outer first), and all of them together.
  TPieces pieces;
  CL::Paths all;
  for (const TPiece& piece : Geometry.Pieces) {
    // The reference holds only until the next emplace_back, so it is not kept beyond this turn of
    // the loop.
    CL::Paths& p = pieces.emplace_back(CL::Paths{ToPath(piece.Outer)});
    for (const TContour& hole : piece.Holes) p.push_back(ToPath(hole));
    all.insert(all.end(), p.begin(), p.end());
  }
  // Loose pieces end the check here. The core count below presumes one connected piece: two sound
  // pieces would leave two cores and pass for a narrow joint.
  if (check.Pieces > 1) {
    // Every piece but the largest is loose.
    const size_t main = Largest(pieces);
    for (size_t i = 0; i < pieces.size(); ++i)
      if (i != main) check.Marks.push_back(MarkAround(Shape, Bounds(pieces[i].front()), cfLoosePieces));
    check.Fault = cfLoosePieces;
    return check;
  }
  const TErosion erosion = ErosionFor(THundredths(Bridge));
  // Shrinking by Half takes that much from both sides. With Half at 400 microns, a strip 1000 wide
  // keeps 200 and one 700 wide vanishes. One core left means the pattern holds; several mean a
  // neck gave way, and none that it is too thin everywhere.
  const TPieces cores = InflatePieces(all, -erosion.Half, erosion.Arc);
  if (cores.size() != 1) {
    check.Fault = cfNarrowJoint;
    MarkJoints(Shape, all, cores, erosion, check.Marks);
  }
  MarkThinParts(Shape, cores, std::max(TMicrons(ChordTolerance), erosion.Half / 10), check.Marks);
  MarkSlits(Shape, all, THundredths(Blade), check.Marks);
  // A narrow joint found above stays the main fault, though thin parts and slits were marked as
  // well. Otherwise a thin part ranks before a slit.
  if (check.Fault == cfNone)
    for (const TCutFault kind : {cfThinPart, cfNarrowSlit})
      if (check.Fault == cfNone && check.Has(kind)) check.Fault = kind;
  return check;
}

double CheckTolerance(double Bridge) {
  // A twentieth of the bridge, but never finer than ChordTolerance. The result is in microns, as
  // BuildGeometry takes it.
  return std::max(TMicrons(ChordTolerance), ToMicrons(THundredths(Bridge)) / 20).Value;
}

// The bridge is printed as passed in, but the blade is read from Check, so pass the bridge the
// check was made with.
std::string CutMessage(const TCutCheck& Check, double Bridge, TLengthUnit Unit) {
  auto letters = [&] {
    std::string list;
    int n = 0;
    for (const TCutMark& mark : Check.Marks) {
      // Searching with the quotes on finds whole entries only. Repeats are skipped before they are
      // counted: marks at A, B, A, C, D, E list 'A' to 'D' and then the ellipsis.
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
      // The first slit mark that has a letter is reported; the sentence without a place serves
      // when none has.
      for (const TCutMark& mark : Check.Marks)
        if (mark.Kind == cfNarrowSlit && !mark.Letter.empty())
          return "A slit narrower than the " + FormatLength(Check.Blade, Unit) + " blade at the '" +
                 mark.Letter + "' (letter " + std::to_string(mark.Number) +
                 "): the saw cannot cut it \u2014 raise the size or choose another font";
      return "A slit narrower than the " + FormatLength(Check.Blade, Unit) +
             " blade: the saw cannot cut it \u2014 raise the size or choose another font";
    }
  }
  // Each case above returns, so this serves only a Fault value outside them, giving the same empty
  // text as no fault.
  return {};
}

}  // namespace Pattern
