// The pattern's geometry on Clipper's integer polygons, in micrometres: the
// few operations the geometry, the weld and the cut check share, each
// written once, so the quick check and the full one cannot drift apart.
#pragma once

#include <utility>

#include <clipper.hpp>

#include <vector>

#include "PatternUnits.h"

class QPainterPath;

namespace Pattern {

namespace CL = ClipperLib;

// A polygon set's pieces: every outer contour at any depth (an island
// inside a hole is a piece of its own), each with its holes.
using TPieces = std::vector<CL::Paths>;

// The one rounding from doubles to Clipper's integers: halves away from zero.
CL::cInt ToClipper(double X);
inline CL::IntPoint PointAt(double X, double Y) { return CL::IntPoint(ToClipper(X), ToClipper(Y)); }

// The path's contours as polygons, scaled by K, each curve cut into chords
// no further than Tolerance from it (in the polygons' units).
CL::Paths Flatten(const QPainterPath& Path, double K, double Tolerance);
// The same from the reference size's units to micrometres.
inline CL::Paths Flatten(const QPainterPath& Path, TScale K, TMicrons Tolerance) {
  return Flatten(Path, K.PerRef, Tolerance.Value);
}

// Boolean operations, every input filled by the non-zero rule (glyph
// outlines wind one way round their ink and the other round holes).
CL::Paths Union(const CL::Paths& A);
CL::Paths Union(const CL::Paths& A, const CL::Paths& B);
CL::Paths Difference(const CL::Paths& A, const CL::Paths& B);
CL::Paths Intersection(const CL::Paths& A, const CL::Paths& B);
// Whether the two share any area.
bool Overlap(const CL::Paths& A, const CL::Paths& B);
// The same operations, their result as pieces.
TPieces UnionPieces(const CL::Paths& A);
TPieces DifferencePieces(const CL::Paths& A, const CL::Paths& B);
TPieces IntersectionPieces(const CL::Paths& A, const CL::Paths& B);

// Every outline moved outward by Delta (inward when negative), with round
// corners within Arc.
CL::Paths Inflate(const CL::Paths& Paths, TMicrons Delta, TMicrons Arc);
TPieces InflatePieces(const CL::Paths& Paths, TMicrons Delta, TMicrons Arc);
// The same outlines moved by each of two deltas: read into Clipper once.
std::pair<CL::Paths, CL::Paths> Inflate(const CL::Paths& Paths, TMicrons Delta1, TMicrons Delta2,
                                        TMicrons Arc);

// Pieces back into one polygon set.
CL::Paths Joined(const TPieces& Pieces);

// A piece's area: its outer contour less its holes.
double Area(const CL::Paths& Piece);
// The largest piece's place among them (the first of equals); 0 when none.
size_t Largest(const TPieces& Pieces);

struct TBounds {
  CL::cInt Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty = true;
  void Add(const CL::Path& Path);
  void Add(const CL::Paths& Paths);
  bool Meets(const TBounds& O) const {
    return !(O.Right < Left || O.Left > Right || O.Bottom < Top || O.Top > Bottom);
  }
};
TBounds Bounds(const CL::Path& Path);
TBounds Bounds(const CL::Paths& Paths);

// A path wound as outer contours are (a hole otherwise, in a union).
void MakeOuter(CL::Path& Path);

// How the cut check wears the pattern down for a bridge: by Half, its
// round corners within Arc.
struct TErosion {
  TMicrons Half, Arc;
};
TErosion ErosionFor(THundredths Bridge);

// How the check finds what a blade cannot cut: the outline grown by Half
// and shrunk back fills every gap narrower than the blade, with arcs within
// Arc; what that adds within Noise of the outline is the offsets' rounding,
// not a gap. A gap is a slit when it runs further than Longest.
struct TClosing {
  TMicrons Half, Arc, Noise, Longest;
};
TClosing ClosingFor(THundredths Blade);
// The gaps narrower than the blade in the united outline All, as pieces;
// none within Beyond (outer contours, wound as MakeOuter winds them).
TPieces NarrowGaps(const CL::Paths& All, const TClosing& Closing, const CL::Paths& Beyond = {});
// How far a gap runs: its bounds' diagonal.
TMicrons GapLength(const CL::Path& Outer);

// The joints the saw breaks. Cores: what is left of All when worn down by
// Reach, piece by piece. Each core grows back on its own (by Reach and a
// slack against the offsets' rounding, arcs within GrowArc); what is left
// of All outside them is too narrow, and a narrow part that comes near two
// of them (within twice the slack, arcs within NearArc) is a joint.
struct TJointSearch {
  TMicrons Reach, Slack, GrowArc, NearArc;
  // The grown cores united before they are taken from All (the weld's way)
  // or taken one by one (the check's): the same region, its corners rounded
  // to the micrometre another way, so each keeps the outline it was tuned on.
  bool United = false;
};
// The slack both the check and the weld allow for half a bridge of Half.
TMicrons JointSlack(TMicrons Half);
TPieces NarrowJoints(const CL::Paths& All, const TPieces& Cores, const TJointSearch& Search);

}  // namespace Pattern
