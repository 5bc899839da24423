/*
 * Turns a failed cut check into words and a remedy. TCutAdvisor is a state machine whose Step
 * makes at most one check a call: first at growing sizes, then halving between the failing and the
 * passing size, then halving over bridges in the same way. AdviseCut runs it to its end, and
 * CutAdviceMessage joins the fault, the letters named by LetterByPlace and the advice into one
 * sentence. MergeMarks and MarkedLetters take no part in the search; they condense a list of
 * marks.
 */
#include "PatternAdvice.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "PatternSlabCheck.h"

namespace Pattern {

namespace {

// 11, 12 and 13 take "th" in every hundred, so the last two digits are tested first: 112 gives
// "112th", while 22 goes on to its last digit and gives "22nd".
std::string Ordinal(int N) {
  const int tens = N % 100;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : N % 10 == 1            ? "st"
                       : N % 10 == 2            ? "nd"
                       : N % 10 == 3            ? "rd"
                                                : "th";
  return std::to_string(N) + suffix;
}

// The same name at another size. A cut-safe pattern is welded for its size
// (its bridges and rail do not grow with it), so it is made anew.
TPatternShape AtSize(const TPatternShape& Shape, double Size) {
  if (!Shape.Spec().CutSafe.On) return Shape.Resized(Size);
  TPatternSpec spec = Shape.Spec();
  spec.Size = Size;
  return TPatternShape(spec);
}

// The same name welded for another bridge (a pattern face does not change).
TPatternShape ForBridge(const TPatternShape& Shape, double Bridge) {
  if (!Shape.Spec().CutSafe.On) return Shape;
  TPatternSpec spec = Shape.Spec();
  spec.CutSafe.Bridge = Bridge;
  return TPatternShape(spec);
}

// The window's verdict (QuickCheckCut), without its marks: where the slabs
// are sure the pattern is in pieces or its cores are, the full check that
// would find the marks is not needed to know it fails, and at a larger size
// it is many times the slabs' cost.
bool Passes(const TPatternShape& Shape, double Bridge, double Blade) {
  if (!Shape.Spec().CutSafe.On) {
    const TSlabCount count = CountBySlabs(Shape, Bridge, Blade);
    // The slabs can only reject. An unsure count, a count of no pieces, and one piece with one
    // core all go on to the full check.
    if (count.Sure && count.Pieces > 0 && (count.Pieces != 1 || count.Cores != 1)) return false;
  }
  return QuickCheckCut(Shape, Bridge, Blade).Ok();
}

// "the 'D'", "the 2nd 'A' and the 'D'", "the 'A', the 'D', the 'M', …".
std::string LetterList(const std::string& Text, std::vector<TCutMark> Marks) {
  // In the order a maker reads the name.
  std::stable_sort(Marks.begin(), Marks.end(), [](const TCutMark& A, const TCutMark& B) {
    // As unsigned, an Offset of -1 becomes the largest value, so marks without a place come after
    // the placed letters.
    return static_cast<unsigned>(A.Offset) < static_cast<unsigned>(B.Offset);
  });
  std::vector<std::string> names;
  for (const TCutMark& m : Marks) {
    const std::string name = LetterByPlace(Text, m);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  constexpr size_t Most = 4;
  std::string list;
  for (size_t i = 0; i < names.size() && i < Most; ++i) {
    // Four names end in "and"; with five or more the last name lies past the limit, so commas run
    // on to the ellipsis.
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  if (names.size() > Most) list += ", \u2026";
  return list;
}

std::vector<TCutMark> OfKind(const std::vector<TCutMark>& Marks, TCutFault Kind) {
  std::vector<TCutMark> out;
  for (const TCutMark& m : Marks)
    if (m.Kind == Kind) out.push_back(m);
  return out;
}

}  // namespace

std::string LetterByPlace(const std::string& Text, const TCutMark& Mark) {
  if (Mark.Letter.empty()) return {};
  const QString text = QString::fromStdString(Text);
  const QString letter = QString::fromStdString(Mark.Letter);
  int same = 0, before = 0;
  // Places count in QString's UTF-16 units, and Offset is compared as one. In "ANNA" an 'A' at
  // Offset 3 matches at 0 and 3, so same is 2, before is 1 and the result is "the 2nd 'A'".
  // Skipping low surrogates keeps a match from starting inside a character.
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].isLowSurrogate() || text.mid(i, letter.size()) != letter) continue;
    ++same;
    if (i < Mark.Offset) ++before;
  }
  const std::string quoted = "'" + Mark.Letter + "'";
  if (same <= 1 || Mark.Offset < 0) return "the " + quoted;
  return "the " + Ordinal(before + 1) + " " + quoted;
}

std::vector<TCutMark> MergeMarks(std::vector<TCutMark> Marks, double MinRadius, double Gap) {
  for (TCutMark& m : Marks) m.Radius = std::max(m.Radius, MinRadius);
  bool merged = true;
  while (merged) {
    // The scan starts again after each merge, because the grown circle may now reach marks it had
    // already passed. Every merge removes one mark, so the loop ends.
    merged = false;
    for (size_t i = 0; i < Marks.size() && !merged; ++i)
      for (size_t j = i + 1; j < Marks.size() && !merged; ++j) {
        TCutMark& a = Marks[i];
        const TCutMark& b = Marks[j];
        const double d = std::hypot(b.X - a.X, b.Y - a.Y);
        if (d >= a.Radius + b.Radius + Gap) continue;
        // The smallest circle around both.
        if (d + b.Radius <= a.Radius) {
          // b lies inside a.
        } else if (d + a.Radius <= b.Radius) {
          a.X = b.X, a.Y = b.Y, a.Radius = b.Radius;
        } else {
          // Radii 4 and 6 with centres 8 apart give r = 9 and t = 5/8: the centre moves 5 towards
          // b, and the circle spans both from -4 to 14. d is not zero here, since with equal
          // centres one of the branches above applies.
          const double r = (d + a.Radius + b.Radius) / 2;
          const double t = (r - a.Radius) / d;
          a.X += (b.X - a.X) * t;
          a.Y += (b.Y - a.Y) * t;
          a.Radius = r;
        }
        Marks.erase(Marks.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
  }
  return Marks;
}

std::vector<TCutMark> MarkedLetters(const TCutCheck& Check) {
  std::vector<TCutMark> letters;
  for (const TCutMark& m : Check.Marks) {
    if (m.Offset < 0) continue;
    if (std::none_of(letters.begin(), letters.end(),
                     [&](const TCutMark& L) { return L.Offset == m.Offset; }))
      letters.push_back(m);
  }
  std::sort(letters.begin(), letters.end(),
            [](const TCutMark& A, const TCutMark& B) { return A.Offset < B.Offset; });
  return letters;
}

TCutAdvisor::TCutAdvisor(const TPatternShape& Shape, const TCutCheck& Failed)
    : FShape(Shape), FBridge(Failed.Bridge), FBlade(Failed.Blade) {
  if (Failed.Ok() || Failed.Fault == cfLoosePieces || !Shape.HasInk()) return;
  FPhase = phGrowing;
  // Until here the phase is phDone, so a shape with nothing to search gives empty advice at once.
  // The size is rounded down so that a pattern of 36.5 points can still be advised 37.
  FLo = std::floor(Shape.Spec().Size);
  FGood = MinBridge;
  FBad = FBridge;
}

bool TCutAdvisor::SizePasses(double Size) {
  ++FChecks;
  return Passes(AtSize(FShape, Size), FBridge, FBlade);
}

// The bridge is used twice: a cut-safe pattern is welded anew for it, and either kind is then
// checked against it.
bool TCutAdvisor::BridgePasses(double Bridge) {
  ++FChecks;
  return Passes(ForBridge(FShape, Bridge), Bridge, FBlade);
}

bool TCutAdvisor::Step() {
  // Bridges go in steps of a tenth of a millimetre.
  constexpr double Tenth = 10;
  switch (FPhase) {
    case phGrowing: {
      if (FLo >= MaxSize) {
        FPhase = phBridges;
        return Step();
      }
      // From 36 the sizes tried are 45, then 57, each failure raising FLo.
      const double s = std::min(MaxSize, std::ceil(FLo * 1.25));
      if (SizePasses(s)) {
        FHi = s;
        FPhase = phHalving;
      } else {
        FLo = s;
      }
      return true;
    }
    case phHalving: {
      if (FHi - FLo <= 1) {
        FAdvice.Size = FHi;
        FAdvice.Length = AtSize(FShape, FHi).Ink().Width();
        FPhase = phBridges;
        return Step();
      }
      // FLo stays a failing size and FHi one that was checked and passed, so the advised size has
      // itself been checked. Between 45 and 57 the first try is 51. The halving relies on larger
      // sizes passing once a smaller one does.
      const double mid = std::floor((FLo + FHi) / 2);
      (SizePasses(mid) ? FHi : FLo) = mid;
      return true;
    }
    // FGood is only assumed to pass until this check. If even the narrowest bridge fails, or the
    // range is under a tenth, the search ends without a bridge.
    case phBridges:
      // From the narrowest bridge a user may set up to the one that failed.
      FPhase = FBad - FGood >= Tenth && BridgePasses(FGood) ? phBridgesHalving : phDone;
      return FPhase != phDone;
    case phBridgesHalving: {
      const double mid = std::floor((FGood + FBad) / 2 / Tenth) * Tenth;
      // Rounding down can put mid at or below FGood: 31 and 42 give 36.5, hence 30. Without the
      // second test FGood would drop to 30 and the same mid would come up for ever.
      if (FBad - FGood <= Tenth || mid <= FGood) {
        FAdvice.Bridge = FGood;
        FPhase = phDone;
        return false;
      }
      (BridgePasses(mid) ? FGood : FBad) = mid;
      return true;
    }
    case phDone:
      break;
  }
  return false;
}

TCutAdvice AdviseCut(const TPatternShape& Shape, const TCutCheck& Failed) {
  TCutAdvisor advisor(Shape, Failed);
  while (advisor.Step()) {
  }
  return advisor.Advice();
}

std::string CutAdviceMessage(const TCutCheck& Check, const TPatternShape& Shape, TLengthUnit Unit,
                             const TCutAdvice* Advice) {
  if (Check.Ok()) return {};
  const std::string& text = Shape.Spec().Text;
  const std::string bridge = FormatLength(Check.Bridge, Unit);
  const std::string blade = FormatLength(Check.Blade, Unit);
  auto where = [&](TCutFault Kind) { return LetterList(text, OfKind(Check.Marks, Kind)); };
  std::string message;
  switch (Check.Fault) {
    case cfNone:
      return {};
    case cfLoosePieces: {
      const std::string loose = where(cfLoosePieces);
      return "The pattern falls into " + std::to_string(Check.Pieces) + " pieces" +
             (loose.empty() ? "" : " (loose: " + loose + ")") + " \u2014 choose a pattern font";
    }
    case cfNarrowJoint: {
      const std::string at = where(cfNarrowJoint);
      message = "A joint narrower than " + bridge + (at.empty() ? "" : " near " + at);
      break;
    }
    case cfThinPart: {
      const std::string at = where(cfThinPart);
      message = at.empty() ? "A part thinner than " + bridge + " breaks away"
                           : "A part of " + at + " is thinner than " + bridge + ": it breaks away";
      break;
    }
    case cfNarrowSlit: {
      const std::string at = where(cfNarrowSlit);
      message = "A slit narrower than the " + blade + " blade" + (at.empty() ? "" : " at " + at) +
                ": the saw cannot cut it";
      break;
    }
  }
  // The other kinds the check found, briefly.
  for (const TCutFault kind : {cfNarrowJoint, cfThinPart, cfNarrowSlit}) {
    if (kind == Check.Fault) continue;
    const std::vector<TCutMark> marks = OfKind(Check.Marks, kind);
    if (marks.empty()) continue;
    const std::string at = LetterList(text, marks);
    const char* what = kind == cfNarrowJoint ? "a narrow joint"
                       : kind == cfThinPart  ? "a thin part"
                                             : "a narrow slit";
    message += std::string("; also ") + what + (at.empty() ? "" : " at " + at);
  }
  // A null Advice gives the general hint. Pass a search's advice only once Step has returned
  // false: before that it may hold no size yet and would read as if nothing passed.
  if (!Advice) return message + " \u2014 raise the size or choose another font";
  if (!Advice->Found()) {
    const char* maxSize = "no size up to ";
    return message + " \u2014 " + maxSize + FormatPoints(MaxSize) +
           " pt and no narrower bridge passes: choose another font";
  }
  std::string fix = " \u2014 it passes";
  if (Advice->Size > 0)
    fix += " at " + FormatPoints(Advice->Size) + " pt (" + FormatLength(Advice->Length, Unit) + " long)";
  if (Advice->Bridge > 0)
    fix += std::string(Advice->Size > 0 ? " or" : "") + " with a bridge of " +
           FormatLength(Advice->Bridge, Unit);
  return message + fix;
}

}  // namespace Pattern
