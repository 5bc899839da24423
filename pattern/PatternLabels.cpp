/*
 * Words the sheet labels from a plan's grid. JoinWords asks the plan for the four neighbours and
 * says which sheets lie under or over; SheetLabel puts that after the sheet's number and adds a
 * second line about the pattern.
 */
#include "PatternLabels.h"

#include <algorithm>

namespace Pattern {

namespace {

// "sheet 1", "sheets 1 and 4".
std::string Sheets(const std::vector<int>& Numbers) {
  // Numbers must not be empty; JoinWords tests each list before it calls.
  if (Numbers.size() == 1) return "sheet " + std::to_string(Numbers[0]);
  std::string words = "sheets ";
  for (size_t i = 0; i < Numbers.size(); ++i)
    words += (i == 0 ? "" : i + 1 == Numbers.size() ? " and " : ", ") + std::to_string(Numbers[i]);
  return words;
}

}  // namespace

std::string JoinWords(const TSheetPlan& Plan, int Index, const std::function<int(int)>& Number) {
  auto number = [&](int I) { return Number ? Number(I) : I + 1; };
  const int c = Plan.ColumnOf(Index), r = Plan.RowOf(Index);
  std::vector<int> under, over;
  // Sheets to the left and above lie under this one. In a full 2 by 2 plan, sheet 4 goes over
  // sheets 2 and 3.
  for (int i : {Plan.SheetAt(c - 1, r), Plan.SheetAt(c, r - 1)})
    if (i >= 0) under.push_back(number(i));
  for (int i : {Plan.SheetAt(c + 1, r), Plan.SheetAt(c, r + 1)})
    if (i >= 0) over.push_back(number(i));
  // Sorted after numbering, since the left neighbour is asked first and often has the higher
  // number.
  std::sort(under.begin(), under.end());
  std::sort(over.begin(), over.end());
  const std::string self = std::to_string(number(Index));
  if (!under.empty())
    return "lay it over " + Sheets(under) + ", crosses on crosses; trim sheet " + self +
           (under.size() > 1 ? " on the dashed lines" : " on the dashed line");
  // A sheet with no neighbours gets no words, and SheetLabel then leaves out the dash.
  if (over.empty()) return {};
  return "lay " + Sheets(over) + " over it, crosses on crosses; sheet " + self + " is not trimmed";
}

std::vector<std::string> SheetLabel(const TSheetPlan& Plan, int Index, const TPatternShape& Shape,
                                    TLengthUnit Unit) {
  std::string head = "Sheet " + std::to_string(Index + 1) + " of " + std::to_string(Plan.Count());
  const std::string join = JoinWords(Plan, Index);
  if (!join.empty()) head += " \u2014 " + join;
  std::string about = Shape.Spec().Text + ", " + FormatPoints(Shape.Spec().Size) + " pt";
  if (Shape.HasInk()) about += ", " + FormatLength(Shape.Ink().Width(), Unit) + " long";
  if (Plan.Rows > 1)
    about += " (row " + std::to_string(Plan.RowOf(Index) + 1) + ", column " +
             std::to_string(Plan.ColumnOf(Index) + 1) + ")";
  return {head, about};
}

// The length drawn and the text of ScaleBarLabel must change together, or the printed bar
// misstates the scale.
double ScaleBarLength(TLengthUnit Unit) {
  return Unit == luInches ? 2 * UnitLength(luInches) : 50 * UnitLength(luMillimetres);
}

std::string ScaleBarLabel(TLengthUnit Unit) {
  return Unit == luInches ? "2 in" : "50 mm";
}

}  // namespace Pattern
