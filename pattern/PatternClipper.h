// Outlines as Clipper's polygons, shared by the geometry and the cut-safe
// pattern of other faces.
#pragma once

#include <clipper.hpp>

#include <vector>

class QPainterPath;

namespace Pattern {

// The path's contours as polygons, scaled by K, each curve cut into chords
// no further than Tolerance from it.
ClipperLib::Paths Flatten(const QPainterPath& Path, double K, double Tolerance);

// The outer contours below Node at any depth (an island inside a hole is a
// piece of its own).
void CollectOuters(const ClipperLib::PolyNode& Node, std::vector<const ClipperLib::PolyNode*>& Out);

// How the cut check wears the pattern down for a bridge (hundredths of a
// millimetre): by Half, its round corners within Arc (both micrometres).
struct TErosion {
  double Half = 0, Arc = 0;
};
TErosion ErosionFor(double Bridge);

// How the check finds what a blade (hundredths of a millimetre) cannot cut:
// the outline grown by Half and shrunk back fills every gap narrower than
// the blade, with arcs within Arc; what that adds within Noise of the
// outline is the offsets' rounding, not a gap. A gap is a slit when it runs
// further than Longest (all micrometres).
struct TClosing {
  double Half = 0, Arc = 0, Noise = 0, Longest = 0;
};
TClosing ClosingFor(double Blade);
// The gaps narrower than the blade in the united outline All, as pieces.
void NarrowGaps(const ClipperLib::Paths& All, const TClosing& Closing, ClipperLib::PolyTree& Out);
// How far a gap runs: its bounds' diagonal.
double GapLength(const ClipperLib::Path& Outer);

}  // namespace Pattern
