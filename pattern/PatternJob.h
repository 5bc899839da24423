// What one run makes: a name (or a names list) in a face at a size, laid out
// on sheets, checked for the saw, and written as drawings. The window, the
// Names List window and the command line each fill one in and ask it for
// what it yields; none of this needs a window or the print engine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PatternExport.h"
#include "PatternGeometry.h"
#include "PatternLayout.h"
#include "PatternNames.h"

namespace Pattern {

// What a run writes. A PDF is either the sheets as printed or one page the
// pattern's size; a names list as SVG or DXF is one file per name when File
// holds "{name}", else all names in rows in one file.
struct TExportChoice {
  std::string File;
  TExportKind Kind = ekSvg;
  bool SheetsAsPrinted = true;  // PDF only
  bool OutlineOnly = false;     // SVG and the one-page PDF
  double Kerf = 0;              // drawings: the cutter's kerf (hundredths of a millimetre)
};

// The job's own settings: one name (Text), or a list.
struct TJobSpec {
  // Face, style, size, colour and the cut-safe settings; Text is the one
  // name as it is drawn (wings and all) when there is no list.
  TPatternSpec Pattern;
  std::optional<TNamesList> List;
  // Above 0: the name's (or each name's) ink this long, in hundredths of a
  // millimetre; the size then follows from it.
  double Length = 0;
  // A list's names between the wings, as ".LEO/" is typed.
  bool Wings = false;
  TNamesMode Mode = nmPacked;
  TLengthUnit Unit = luMillimetres;
  // Turned over left to right, for transferring to the back of a board:
  // each sheet within its text rectangle (labels left readable), drawings
  // within their own bounds.
  bool Mirror = false;
};

class TPatternJob {
 public:
  TPatternJob() = default;
  // Lays the job out on Frame's sheets. A list is laid out name by name with
  // Progress told (false from it leaves the job Stopped()).
  TPatternJob(const TJobSpec& Spec, const TSheetFrame& Frame, const TNamesProgress& Progress = {});

  const TJobSpec& Spec() const { return FSpec; }
  const TSheetFrame& Frame() const { return FFrame; }
  bool IsList() const { return FSpec.List.has_value(); }
  bool Stopped() const { return FStopped; }

  // One name: its shape at the size it is drawn (Length applied) and its
  // sheets when it is laid out as sheets.
  const TPatternShape& Shape() const { return FShape; }
  const TSheetPlan& Plan() const { return FPlan; }
  // The first character of the name the face lacks, worded for the maker;
  // empty when it has them all (a list says it per name in its notes).
  std::string Lacked() const;
  // A list: its layout (shapes, sheets, notes).
  const TNamesLayout& Names() const { return FNames; }

  // The patterns the job draws and the line (or place) each came from.
  std::vector<const TPatternShape*> Shapes() const;
  std::vector<int> Lines() const;

  // Each pattern checked for the saw with the job's bridge and blade, as the
  // window checks it; the failures with their place and message (lengths
  // in Unit).
  struct TCutFailure {
    int Line = 0;
    std::string Name;     // as drawn, wings and all
    std::string Message;  // what the check found, in the job's unit
  };
  std::vector<TCutFailure> CutFailures(TLengthUnit Unit) const;
  double Bridge() const { return FSpec.Pattern.CutSafe.Bridge; }
  double Blade() const { return FSpec.Pattern.CutSafe.Blade; }

  // Writes the job as drawings (SVG, DXF, the one-page PDF): throws
  // Exception with the reason, leaving any file there as it was. The sheets
  // as printed are the pages' to write (WriteJob). Returns the files written
  // (empty when Progress stopped it).
  std::vector<std::string> ExportDrawings(const TExportChoice& Choice,
                                          const TNamesProgress& Progress = {}) const;

 private:
  TJobSpec FSpec;
  TSheetFrame FFrame;
  TPatternShape FShape;
  TSheetPlan FPlan;
  TNamesLayout FNames;
  bool FStopped = false;
};

// The largest size (MinSize..MaxSize) at which Spec's ink fits Width ×
// Height (hundredths of a millimetre): one side within a few hundredths of
// the board's, the other no larger. 0 for a pattern without ink.
double SizeForBoard(const TPatternSpec& Spec, double Width, double Height);

// A list's settings as a job spec holds them.
TNamesSettings NamesSettingsOf(const TJobSpec& Spec);

}  // namespace Pattern
