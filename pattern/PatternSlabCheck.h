// The cut check as the main window runs it after every keystroke. The line is
// cut into vertical slabs; what a slab holds of the pattern, whole and worn
// down by the saw, depends only on the outline near it, so each slab's result
// is kept, and a keystroke works out only the slabs whose outline it changed.
// The slabs are joined where their pieces meet on a shared edge.
#pragma once

#include "PatternGeometry.h"

namespace Pattern {

// What the slabs find: the pattern's pieces, and the pieces left once every
// outline moves inward by half the bridge (as CheckCut counts them). Each
// glyph is put in place to the micrometre, not flattened where it stands as
// BuildGeometry does, so the slabs' outline may stray from the full check's
// by a micrometre, and the erosion's round corners with it by up to its arc
// tolerance. So the cores are counted that much inside half the bridge
// (Cores) and that much beyond it: Sure when both counts say one core, or
// neither does; else the bridge is too near a joint's width to tell.
// Stout: every part of every glyph (of a cut-safe pattern, of every letter)
// keeps a core of its own, so none is too thin. Gapless: no gap the blade
// cannot pass may be a slit.
struct TSlabCount {
  int Pieces = 0, Cores = 0;
  bool Sure = true, Stout = true, Gapless = true;
};
TSlabCount CountBySlabs(const TPatternShape& Shape, double Bridge, double Blade = DefaultBlade);

// What CheckCut(Shape, BuildGeometry(Shape, CheckTolerance(Bridge)), Bridge)
// says. A pass comes from the slabs; a fault from the full check, so its
// marks and message are the full check's. A cut-safe pattern (welded anew
// at every change) keeps its slabs by what they hold of the weld's outline.
TCutCheck QuickCheckCut(const TPatternShape& Shape, double Bridge, double Blade = DefaultBlade);

}  // namespace Pattern
