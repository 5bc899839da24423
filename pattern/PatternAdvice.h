// What a maker can do about a failed cut check: every faulty letter named
// by its place in the name, the check's marks merged so that none lies over
// another, and a change that makes the pattern pass, found by checking the
// pattern at other sizes and bridges rather than guessed.
#pragma once

#include <string>
#include <vector>

#include "PatternGeometry.h"

namespace Pattern {

// The mark's letter as a maker finds it in Text (UTF-8): "the 'D'", or
// "the 2nd 'A'" when the text holds that letter more than once. Empty for
// a mark without a letter.
std::string LetterByPlace(const std::string& Text, const TCutMark& Mark);

// The marks as circles (each at least MinRadius), any two that overlap or
// come nearer each other than Gap made one circle around both, until no two
// do. A merged mark keeps the kind, letter and place of the first of them
// in the list.
std::vector<TCutMark> MergeMarks(std::vector<TCutMark> Marks, double MinRadius = 0, double Gap = 0);

// The check's marks, one for each letter they stand at, in the text's order.
std::vector<TCutMark> MarkedLetters(const TCutCheck& Check);

// A change that makes the pattern pass the check it failed.
struct TCutAdvice {
  double Size = 0;    // the smallest whole size in points above the pattern's; 0: none up to MaxSize
  double Length = 0;  // the ink's length at that size (hundredths of a millimetre)
  double Bridge = 0;  // the largest bridge (tenths of a millimetre) below the one asked for; 0: none
  bool Found() const { return Size > 0 || Bridge > 0; }
};

// The search for that change, one check at a time, so that a window can
// run it between events: a long name's check may take a good part of a
// second, and the search makes a dozen or more. It checks the pattern at
// larger sizes (a quarter larger each time, then halving the step to a
// point) and at narrower bridges (halving the range to a tenth of a
// millimetre) with QuickCheckCut, as the window checks it. Loose pieces
// are mended by neither: nothing is searched.
class TCutAdvisor {
 public:
  TCutAdvisor(const TPatternShape& Shape, const TCutCheck& Failed);
  // Makes the search's next check; false once the advice is complete.
  bool Step();
  bool Done() const { return FPhase == phDone; }
  const TCutAdvice& Advice() const { return FAdvice; }
  int Checks() const { return FChecks; }

 private:
  enum TPhase { phGrowing, phHalving, phBridges, phBridgesHalving, phDone };
  bool SizePasses(double Size);
  bool BridgePasses(double Bridge);
  TPatternShape FShape;
  double FBridge = 0, FBlade = 0;
  TPhase FPhase = phDone;
  double FLo = 0, FHi = 0;  // sizes: failing and passing
  double FGood = 0, FBad = 0;  // bridges: passing and failing
  TCutAdvice FAdvice;
  int FChecks = 0;
};

// The whole search at once.
TCutAdvice AdviseCut(const TPatternShape& Shape, const TCutCheck& Failed);

// The status line's words for a failed check: the fault, its letters by
// place, and the advice when there is any. Empty when the check passed.
std::string CutAdviceMessage(const TCutCheck& Check, const TPatternShape& Shape, TLengthUnit Unit,
                             const TCutAdvice* Advice = nullptr);

}  // namespace Pattern
