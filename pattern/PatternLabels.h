// The words printed on a pattern's sheets: how a sheet joins its
// neighbours, what it shows, and the scale bar's length and label.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PatternLayout.h"

namespace Pattern {

// How sheet Index of a plan joins its neighbours: "lay it over sheet 1,
// crosses on crosses; trim sheet 2 on the dashed line" (or, for a sheet no
// other lies under, which sheets go over it). Number gives the number a
// sheet of the plan is known by (Index + 1 when not given).
std::string JoinWords(const TSheetPlan& Plan, int Index, const std::function<int(int Index)>& Number = {});

// The lines under sheet Index of a pattern's sheets: "Sheet 2 of 3 — "
// and how it joins, then the pattern, its size and its length in Unit (with
// the row and column when the sheets stand in several rows).
std::vector<std::string> SheetLabel(const TSheetPlan& Plan, int Index, const TPatternShape& Shape,
                                    TLengthUnit Unit);

// The bar's length and its label in Unit.
double ScaleBarLength(TLengthUnit Unit);
std::string ScaleBarLabel(TLengthUnit Unit);

}  // namespace Pattern
