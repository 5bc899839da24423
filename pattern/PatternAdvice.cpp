#include "PatternAdvice.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "PatternSlabCheck.h"

namespace Pattern {

namespace {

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

bool Passes(const TPatternShape& Shape, double Bridge, double Blade) {
  return QuickCheckCut(Shape, Bridge, Blade).Ok();
}

// "the 'D'", "the 2nd 'A' and the 'D'", "the 'A', the 'D', the 'M', …".
std::string LetterList(const std::string& Text, std::vector<TCutMark> Marks) {
  // In the order a maker reads the name.
  std::stable_sort(Marks.begin(), Marks.end(), [](const TCutMark& A, const TCutMark& B) {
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
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].isLowSurrogate() || text.mid(i, letter.size()) != letter) continue;
    ++same;
    if (i < Mark.Offset) ++before;
  }
  const std::string quoted = "'" + Mark.Letter + "'";
  if (same <= 1 || Mark.Offset < 0) return "the " + quoted;
  return "the " + Ordinal(before + 1) + " " + quoted;
}

std::vector<TCutMark> MergeMarks(std::vector<TCutMark> Marks, double MinRadius) {
  for (TCutMark& m : Marks) m.Radius = std::max(m.Radius, MinRadius);
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < Marks.size() && !merged; ++i)
      for (size_t j = i + 1; j < Marks.size() && !merged; ++j) {
        TCutMark& a = Marks[i];
        const TCutMark& b = Marks[j];
        const double d = std::hypot(b.X - a.X, b.Y - a.Y);
        if (d >= a.Radius + b.Radius) continue;
        // The smallest circle around both.
        if (d + b.Radius <= a.Radius) {
          // b lies inside a.
        } else if (d + a.Radius <= b.Radius) {
          a.X = b.X, a.Y = b.Y, a.Radius = b.Radius;
        } else {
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

TCutAdvice AdviseCut(const TPatternShape& Shape, const TCutCheck& Failed) {
  TCutAdvice advice;
  if (Failed.Ok() || Failed.Fault == cfLoosePieces || !Shape.HasInk()) return advice;
  const double bridge = Failed.Bridge, blade = Failed.Blade;
  const double size = Shape.Spec().Size;
  auto sizePasses = [&](double S) { return Passes(AtSize(Shape, S), bridge, blade); };
  // Sizes: a quarter larger at each step while the pattern fails (the
  // answer is most often near), then the last step halved down to a point.
  double lo = std::floor(size), hi = 0;
  for (double s = lo; s < MaxSize;) {
    s = std::min(MaxSize, std::ceil(s * 1.25));
    if (sizePasses(s)) {
      hi = s;
      break;
    }
    lo = s;
  }
  if (hi > 0) {
    while (hi - lo > 1) {
      const double mid = std::floor((lo + hi) / 2);
      (sizePasses(mid) ? hi : lo) = mid;
    }
    advice.Size = hi;
    advice.Length = AtSize(Shape, hi).Ink().Width();
  }
  // Bridges: from the narrowest a user may set up to the one that failed,
  // to a tenth of a millimetre.
  constexpr double Step = 10;
  auto bridgePasses = [&](double B) { return Passes(ForBridge(Shape, B), B, blade); };
  double good = MinBridge, bad = bridge;
  if (bad - good >= Step && bridgePasses(good)) {
    while (bad - good > Step) {
      const double mid = std::floor((good + bad) / 2 / Step) * Step;
      if (mid <= good) break;
      (bridgePasses(mid) ? good : bad) = mid;
    }
    advice.Bridge = good;
  }
  return advice;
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
