// The pattern as geometry: the laid-out line's glyph outlines, flattened and
// welded into pieces (one outer contour each, with its holes), and the check
// that the pattern comes out of the saw as one piece.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PatternLayout.h"
#include "PatternUnits.h"

namespace Pattern {

// Geometry is kept in micrometres (TMicrons): ten to the engine's hundredth
// of a millimetre.
inline constexpr double GeoPerUnit = MicronsPerHundredth;
// Curves become chords no further than this from the curve (micrometres).
inline constexpr double ChordTolerance = 10;

struct TGeoPoint {
  int64_t X = 0, Y = 0;
};
using TContour = std::vector<TGeoPoint>;

// One piece of the cut pattern: its outer contour and the holes in it.
struct TPiece {
  TContour Outer;
  std::vector<TContour> Holes;
};

// From the line's top-left corner, y down, in micrometres.
struct TPatternGeometry {
  std::vector<TPiece> Pieces;  // from left to right
  int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Pieces.empty(); }
  double Width() const { return static_cast<double>(Right - Left); }
  double Height() const { return static_cast<double>(Bottom - Top); }
};

// The shape's outlines at its size, welded: overlapping letters become one
// piece, the inside of an O a hole.
TPatternGeometry BuildGeometry(const TPatternShape& Shape, double Tolerance = ChordTolerance);
// The geometry with every outline moved outward by By (hundredths of a
// millimetre; holes shrink by as much), corners rounded: what a cutter's
// kerf needs so its parts come out at the size drawn.
TPatternGeometry GrownGeometry(const TPatternGeometry& Geometry, double By);
// The geometry turned over left to right within its own bounds (they stay
// as they were), for transferring to the back of a board: pieces still from
// left to right, each contour still winding as before.
TPatternGeometry MirroredGeometry(const TPatternGeometry& Geometry);

// A place the check found, from the line's top-left corner, in hundredths of
// a millimetre, with the letter it is nearest.
enum TCutFault {
  cfNone,         // one piece that survives the saw
  cfLoosePieces,  // the pattern is in several pieces
  cfNarrowJoint,  // one piece, but a joint narrower than the narrowest bridge
  cfThinPart,     // a letter or part of one thinner than the bridge everywhere
  cfNarrowSlit,   // a gap the blade cannot pass, longer than a corner's
};

struct TCutMark {
  double X = 0, Y = 0, Radius = 0;
  std::string Letter;
  TCutFault Kind = cfNone;
  // The letter's place in the text (TPatternShape::LetterPlaceAt).
  int Offset = -1, Number = 0;
};

struct TCutCheck {
  TCutFault Fault = cfNone;  // the first found of loose pieces, joint, thin part, slit
  int Pieces = 0;
  double Bridge = 0, Blade = 0;  // what it was checked for
  std::vector<TCutMark> Marks;   // each with its own kind
  bool Ok() const { return Fault == cfNone; }
  bool Has(TCutFault Kind) const;
};

// The narrowest blade a user may set, its widest and its default
// (hundredths of a millimetre).
inline constexpr double MinBlade = 10, MaxBlade = 200, DefaultBlade = 50;

// Bridge: the narrowest joint the saw leaves whole, in hundredths of a
// millimetre. The pattern must be one piece, and stay one when every outline
// moves inward by half of it; every letter and every part of one must keep
// some of what is left then; and no gap narrower than Blade may run further
// than twice the blade (an inside corner, which every saw rounds, is no gap).
TCutCheck CheckCut(const TPatternShape& Shape, const TPatternGeometry& Geometry, double Bridge,
                   double Blade = DefaultBlade);

// The chord tolerance (micrometres) a check of Bridge needs: a twentieth of
// the bridge, far fewer chords than the export's and exact enough to find a
// joint narrower than it.
double CheckTolerance(double Bridge);

// What the status line says of a failed check; empty when it passed.
std::string CutMessage(const TCutCheck& Check, double Bridge, TLengthUnit Unit);

// The narrowest bridge a user may set, and its default (hundredths of a millimetre).
inline constexpr double MinBridge = 30, MaxBridge = 500, DefaultBridge = 100;
// The widest letter overlap and the tallest rail an other face's weld takes.
inline constexpr double MaxOverlap = 500, MaxRail = 2000;

}  // namespace Pattern
