// The pattern on the preview's pages: the one-line path's frame read from the
// preview, the check that the one-line path kept the name on one line, and
// the sheets of a pattern that it would not.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PatternLabels.h"
#include "PatternLayout.h"
#include "PatternNames.h"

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

// Replaces the preview's content with the plan's sheets: one page each, the
// joining marks, over them the pattern as a picture offset to the sheet's
// window and clipped to its text rectangle, the sheet's label (lengths in
// Unit) and a scale bar. The rich-text records
// are dropped, so no page shows the editor's text as well. The current page
// is kept when it still exists. Mirror turns each sheet's pattern and marks
// over left to right within its text rectangle (sheet 1 still holds the
// first letter; laid face down, the sheets join in order); the label and the
// scale bar stay readable.
void PlaceSheets(TPvPreview& Preview, const TPatternShape& Shape, const TSheetPlan& Plan,
                 TLengthUnit Unit = luMillimetres, bool Mirror = false);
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
void AddJoinMarks(TPvPage& Page, const TSheetPlan& Plan, int Index, bool Mirror = false);
// What sheet Index of a plan shows of the pattern: its text rectangle, and
// on a side where it lies over another sheet a little past it, under the
// whole trim line.
TRect SheetClip(const TSheetPlan& Plan, int Index);
void AddSheetLabel(TPvPage& Page, const TSheetFrame& Frame, const std::vector<std::string>& Lines);

// A printed check of the scale, below the text rectangle and centred: a bar
// 50 mm long (2 in when Unit is inches) in the marks' colour, labelled
// "50 mm" ("2 in") as text beside it.
void AddScaleBar(TPvPage& Page, const TSheetFrame& Frame, TLengthUnit Unit);

// The layout's sheets as the preview's pages (all pages replaced), each name
// drawn as text in its face, exactly where and as large as its outline.
// Every sheet carries the scale bar in Unit. Mirror as for PlaceSheets.
void PlaceNameSheets(TPvPreview& Preview, const TNamesLayout& Layout, TLengthUnit Unit = luMillimetres,
                     bool Mirror = false);

}  // namespace Pattern
