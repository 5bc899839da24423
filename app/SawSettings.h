// The saw's widths and an other face's weld as the maker last set them in
// the window: the window starts with them and the command line uses them
// unless told otherwise.
#pragma once

#include "PatternGeometry.h"
#include "PatternLayout.h"

namespace SawSettings {

// The widest letter overlap and the tallest rail one may ask for
// (hundredths of a millimetre).
inline constexpr double MaxOverlap = Pattern::MaxOverlap, MaxRail = Pattern::MaxRail;

// Bridge, blade, overlap and rail as kept (each held to its range; the
// default where none is kept or it is unreadable). On stays false.
Pattern::TCutSafe Saved();

// Keeps one of them (hundredths of a millimetre; kept as millimetres).
void KeepBridge(double Bridge);
void KeepBlade(double Blade);
void KeepOverlap(double Overlap);
void KeepRail(double Rail);

}  // namespace SawSettings
