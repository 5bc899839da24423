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

// The marks as circles (each at least MinRadius), any two that overlap made
// one circle around both, until no two overlap. A merged mark keeps the
// kind, letter and place of the first of them in the list.
std::vector<TCutMark> MergeMarks(std::vector<TCutMark> Marks, double MinRadius = 0);

// The check's marks, one for each letter they stand at, in the text's order.
std::vector<TCutMark> MarkedLetters(const TCutCheck& Check);

// A change that makes the pattern pass the check it failed.
struct TCutAdvice {
  double Size = 0;    // the smallest whole size in points above the pattern's; 0: none up to MaxSize
  double Length = 0;  // the ink's length at that size (hundredths of a millimetre)
  double Bridge = 0;  // the largest bridge (tenths of a millimetre) below the one asked for; 0: none
  bool Found() const { return Size > 0 || Bridge > 0; }
};

// Checks the pattern at larger sizes (growing, then halving the step) and
// at narrower bridges (halving the range) with QuickCheckCut, as the
// window checks it. Loose pieces are mended by neither: nothing is searched.
TCutAdvice AdviseCut(const TPatternShape& Shape, const TCutCheck& Failed);

// The status line's words for a failed check: the fault, its letters by
// place, and the advice when there is any. Empty when the check passed.
std::string CutAdviceMessage(const TCutCheck& Check, const TPatternShape& Shape, TLengthUnit Unit,
                             const TCutAdvice* Advice = nullptr);

}  // namespace Pattern
