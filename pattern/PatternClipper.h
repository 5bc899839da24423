// Outlines as Clipper's polygons, shared by the geometry and the cut-safe
// pattern of other faces.
#pragma once

#include <clipper.hpp>

class QPainterPath;

namespace Pattern {

// The path's contours as polygons, scaled by K, each curve cut into chords
// no further than Tolerance from it.
ClipperLib::Paths Flatten(const QPainterPath& Path, double K, double Tolerance);

}  // namespace Pattern
