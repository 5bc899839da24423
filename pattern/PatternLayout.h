// The pattern as an object of its own: a name in a face at a size, measured
// from the face's own outlines, and its layout across as many sheets as its
// real size needs. Lengths are the engine's hundredths of a millimetre, kept
// as doubles where a fraction matters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"

class QPainter;

namespace Pattern {

// Sizes a pattern may take, in points, whatever sets them.
inline constexpr double MinSize = 20;
inline constexpr double MaxSize = 2000;
// The largest size the editor shows; beyond it the editor is where one types,
// not the pattern.
inline constexpr int MaxEditorSize = 200;
// Neighbouring sheets share a strip this wide (half an inch).
inline constexpr int32_t SheetOverlap = 1270;
// Ink kept this far inside a sheet's clip, so antialiasing is never cut.
inline constexpr int32_t InkPad = 50;

// How a face that is not a pattern face is made to cut as one piece: its
// letters welded together, a rail along the baseline, every loose part
// bridged, "." and "/" drawn as the pattern faces' wings. Widths in
// hundredths of a millimetre; 0 asks for the default.
struct TCutSafe {
  bool On = false;
  double Bridge = 100;   // the narrowest joint the saw leaves whole
  double Overlap = 0;    // letters slid into their neighbours by this (0: kept as the face sets them)
  double Rail = 0;       // the rail's height (default: 12 % of the cap height)
  double Blade = 50;     // the saw blade's width: no slit is left narrower than it
};

struct TPatternSpec {
  std::string Text;  // UTF-8, one line
  std::string Face;
  TFontStyles Style = 0;
  double Size = 75;  // points
  TColor Color = clBlack;
  TCutSafe CutSafe;  // off for the pattern faces, which are cut-safe by construction
};

// A rectangle in hundredths of a millimetre with fractional edges.
struct TExtent {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// The one-line pattern laid out with the face's own metrics. Positions are
// from the line's top-left corner, as a text line places its glyphs.
class TPatternShape {
 public:
  TPatternShape();
  explicit TPatternShape(const TPatternSpec& Spec);
  ~TPatternShape();
  TPatternShape(const TPatternShape&);
  TPatternShape& operator=(const TPatternShape&);

  const TPatternSpec& Spec() const { return FSpec; }
  // The line's advance (what centring uses), its height and ascent.
  double Advance() const { return FAdvance; }
  double LineHeight() const { return FLineHeight; }
  double Ascent() const { return FAscent; }
  // The outline's exact bounds; empty for a name of spaces only.
  const TExtent& Ink() const { return FInk; }
  bool HasInk() const { return !FInk.Empty(); }
  // The same name in the same face at another size (everything scales).
  TPatternShape Resized(double Size) const;
  // Fills the outline in the pattern's colour, the line's top-left corner
  // at (X, Y), in the painter's units (hundredths of a millimetre). With a
  // Window (same units), glyphs lying wholly outside it are left out: what
  // is drawn inside the window is the same, for less work.
  void Paint(QPainter& Painter, double X, double Y, const TExtent* Window = nullptr) const;
  // Whether any of the outline, its line's top-left corner at (X, Y), lies
  // inside Window (same units).
  bool InkIn(const TExtent& Window, double X, double Y) const;

  // The typed character (UTF-8) whose place on the line is nearest X (from
  // the line's left, hundredths of a millimetre); spaces are passed over.
  std::string LetterAt(double X) const;
  // The same letter's place in the text: its first UTF-16 unit (as the
  // editor counts) and its number among the text's characters (from 1, as a
  // maker counts); -1 and 0 when the line has no letter.
  struct TLetterPlace {
    int Offset = -1, Number = 0;
    std::string Letter;
  };
  TLetterPlace LetterPlaceAt(double X) const;

  struct TOutline;
  const TOutline* Outline() const { return FOutline.get(); }

 private:
  TPatternSpec FSpec;
  double FAdvance = 0, FLineHeight = 0, FAscent = 0;
  TExtent FInk;
  std::shared_ptr<const TOutline> FOutline;  // at the reference size, shared by resized copies
};

// A page: its size and the text rectangle the one-line path would fill.
struct TSheetFrame {
  int32_t PageWidth = 27940, PageHeight = 21590;
  int32_t TextLeft = 2000, TextTop = 2540, TextRight = 25940, TextBottom = 19050;
  int32_t TextWidth() const { return TextRight - TextLeft; }
  int32_t TextHeight() const { return TextBottom - TextTop; }
  friend bool operator==(const TSheetFrame&, const TSheetFrame&) = default;
};

// Where the pattern falls on a grid of joined sheets. The joined area's
// origin is the first sheet's text rectangle's top-left corner.
struct TSheetPlan {
  TSheetFrame Frame;
  int Columns = 1, Rows = 1;
  double StepX = 0, StepY = 0;    // from one sheet's window to the next
  double LineX = 0, LineY = 0;    // the line's top-left corner in the joined area
  // The places on the grid (row by row) that are made into sheets, when not
  // all are: a place the pattern's ink does not reach is no sheet.
  std::vector<int> Made;
  int Count() const { return Made.empty() ? Columns * Rows : static_cast<int>(Made.size()); }
  // Sheet Index (0-based, row by row among the sheets made): its column and row.
  int ColumnOf(int Index) const { return Place(Index) % Columns; }
  int RowOf(int Index) const { return Place(Index) / Columns; }
  // The sheet at a column and row of the grid; -1 when there is none there.
  int SheetAt(int Column, int Row) const;
  // The joined area's point at the text rectangle's top-left corner of a sheet.
  double WindowX(int Index) const { return ColumnOf(Index) * StepX; }
  double WindowY(int Index) const { return RowOf(Index) * StepY; }

 private:
  int Place(int Index) const { return Made.empty() ? Index : Made[static_cast<size_t>(Index)]; }
};

// The pattern's sheets: one when its ink fits a text rectangle, else as many
// columns (and rows) as its ink needs, overlapping by SheetOverlap. One row
// keeps the line's top at the text rectangle's top, as the one-line path
// does; the ink is centred across the columns (and the rows, when several).
// A place of the grid whose text rectangle holds none of the ink is left out.
TSheetPlan PlanSheets(const TPatternShape& Shape, const TSheetFrame& Frame);

// The size at which the pattern's ink is Length long (hundredths of a
// millimetre), clamped to MinSize..MaxSize; 0 for a pattern without ink.
double SizeForLength(const TPatternShape& Shape, double Length);
// The largest whole-point size (MinSize..MaxSize) at which the pattern fits
// one sheet: its ink inside the text rectangle and its advance no wider,
// and OneLine (when given) agreeing for sizes the editor can show. 0 for a
// pattern without ink.
double FitSize(const TPatternShape& Shape, const TSheetFrame& Frame,
               const std::function<bool(double Size)>& OneLine = {});

// Millimetres or inches, for showing lengths.
enum TLengthUnit { luMillimetres, luInches };
// Hundredths of a millimetre in one unit.
inline double UnitLength(TLengthUnit Unit) {
  return Unit == luInches ? 2540 : 100;
}
// "240.5 × 62.0 mm" or "9.47 × 2.44 in".
std::string FormatSize(double Width, double Height, TLengthUnit Unit);
std::string FormatLength(double Length, TLengthUnit Unit);
// A size in points as shown: whole points bare, else one decimal.
std::string FormatPoints(double Size);

}  // namespace Pattern
