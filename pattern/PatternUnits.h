// The pattern's lengths and the one place they turn into each other. The
// engine's pages are in hundredths of a millimetre; the welded outline is in
// Clipper's integer micrometres; a face's outline is taken once at the
// reference size and scaled from there. Types keep micrometres apart from
// hundredths, so a factor of ten is never lost or taken twice.
#pragma once

#include <compare>

namespace Pattern {

// A length in one unit; Tag names the unit.
template <class Tag>
struct TLength {
  double Value = 0;
  constexpr TLength() = default;
  constexpr explicit TLength(double V) : Value(V) {}
  constexpr TLength operator-() const { return TLength(-Value); }
  friend constexpr TLength operator+(TLength A, TLength B) { return TLength(A.Value + B.Value); }
  friend constexpr TLength operator-(TLength A, TLength B) { return TLength(A.Value - B.Value); }
  friend constexpr TLength operator*(TLength A, double K) { return TLength(A.Value * K); }
  friend constexpr TLength operator*(double K, TLength A) { return TLength(K * A.Value); }
  friend constexpr TLength operator/(TLength A, double K) { return TLength(A.Value / K); }
  friend constexpr auto operator<=>(TLength, TLength) = default;
};

// Hundredths of a millimetre: the engine's page unit.
using THundredths = TLength<struct THundredthsTag>;
// Micrometres: the welded outline's integer unit.
using TMicrons = TLength<struct TMicronsTag>;

inline constexpr double MicronsPerHundredth = 10;

constexpr TMicrons ToMicrons(THundredths Length) { return TMicrons(Length.Value * MicronsPerHundredth); }
constexpr THundredths ToHundredths(TMicrons Length) { return THundredths(Length.Value / MicronsPerHundredth); }

// Millimetres, as a maker types and reads them, to and from the engine's
// hundredths.
constexpr double FromMillimetres(double Millimetres) { return Millimetres * 100; }
constexpr double ToMillimetres(double Hundredths) { return Hundredths / 100; }

// A face's outline is taken once at this size (points) and scaled: without
// hinting a face's outlines and advances grow in proportion to the size. At
// it, one of the outline's units is a hundredth of a millimetre.
inline constexpr double RefSize = 100;

// The reference size's units to micrometres at a size in points.
struct TScale {
  double PerRef = 0;  // micrometres in one reference unit
  static constexpr TScale At(double Size) { return {Size / RefSize * MicronsPerHundredth}; }
  constexpr TMicrons operator()(double Ref) const { return TMicrons(Ref * PerRef); }
  constexpr double ToRef(TMicrons Length) const { return Length.Value / PerRef; }
};

}  // namespace Pattern
