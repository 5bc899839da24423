// The pattern on the preview's pages: the one-line path's frame read from the
// preview, the check that the one-line path kept the name on one line, and
// the sheets of a pattern that it would not.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PatternLayout.h"

class QPainter;
class TPvPage;
class TPvPreview;
class TPvRtfPreview;

namespace Pattern {

// The page and text rectangle the one-line path lays the editor out in.
TSheetFrame FrameOf(const TPvPreview& Preview, const TPvRtfPreview& RtfPreview);

// True when the preview's rich-text records hold the whole text on the
// first page's first line, measured by the holder that laid it out.
bool RtfIsOneLine(TPvPreview& Preview);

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

// Replaces the preview's content with the plan's sheets: one page each, the
// joining marks, over them the pattern as a picture offset to the sheet's
// window and clipped to its text rectangle, the sheet's label (lengths in
// Unit) and a scale bar. The rich-text records
// are dropped, so no page shows the editor's text as well. The current page
// is kept when it still exists.
void PlaceSheets(TPvPreview& Preview, const TPatternShape& Shape, const TSheetPlan& Plan,
                 TLengthUnit Unit = luMillimetres);
// The preview's pages made Count sheets, emptied and handed to Fill one by
// one inside one update; the sheet shown stays when it still exists.
void FillSheets(TPvPreview& Preview, int Count, const std::function<void(int Index, TPvPage& Page)>& Fill);

// Empties the pages of the sheets placed before (objects only), for the
// one-line path to lay the editor out on clean pages.
void RemoveSheets(TPvPreview& Preview);

// Pieces of a sheet for other layouts of patterns on pages (names lists):
// a drawing in page coordinates (hundredths of a millimetre) inside Box,
// clipped to Clip when given; the joining marks of sheet Index of a plan;
// a label under the text rectangle, a line each; the scale bar.
void AddDrawing(TPvPage& Page, const TRect& Box, std::function<void(QPainter&)> Draw,
                const TRect* Clip = nullptr);
void AddJoinMarks(TPvPage& Page, const TSheetPlan& Plan, int Index);
// What sheet Index of a plan shows of the pattern: its text rectangle, and
// on a side where it lies over another sheet a little past it, under the
// whole trim line.
TRect SheetClip(const TSheetPlan& Plan, int Index);
void AddSheetLabel(TPvPage& Page, const TSheetFrame& Frame, const std::vector<std::string>& Lines);

// A printed check of the scale, below the text rectangle and centred: a bar
// 50 mm long (2 in when Unit is inches) in the marks' colour, labelled
// "50 mm" ("2 in") as text beside it.
void AddScaleBar(TPvPage& Page, const TSheetFrame& Frame, TLengthUnit Unit);
// The bar's length and its label in Unit.
double ScaleBarLength(TLengthUnit Unit);
std::string ScaleBarLabel(TLengthUnit Unit);

}  // namespace Pattern
