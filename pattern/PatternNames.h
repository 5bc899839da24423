// Many names at once: a list read from typed text or a file, each name
// checked against the face, and the names laid out on sheets, one name per
// sheet set or packed in rows. The window and the command line both use it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PatternExport.h"
#include "PatternLayout.h"
#include "PatternNamesRead.h"

class QPainter;

namespace Pattern {

// Packed names keep at least this much between their inks (half an inch).
inline constexpr double NameGap = 1270;

enum TNamesMode { nmPerName, nmPacked };

struct TNamesSettings {
  TPatternSpec Spec;   // face, style, size and colour; the text is each name
  double Length = 0;   // above 0: each name's ink this long (hundredths of a mm)
  bool Wings = false;  // each name between the wings, as ".LEO/" is typed
  TNamesMode Mode = nmPacked;
};

// A name on a sheet: the shape and its line's top-left corner on the page.
struct TNamePlace {
  int Shape = 0;
  double X = 0, Y = 0;
};

// One sheet of the list: whole names, or one sheet of a name's own plan.
struct TNamesSheet {
  std::vector<TNamePlace> Places;
  int Shape = -1;  // with its own sheets: the name, its Plan and which sheet
  TSheetPlan Plan;
  int Index = 0;
};

struct TNamesLayout {
  TSheetFrame Frame;
  TNamesMode Mode = nmPacked;
  std::vector<TPatternShape> Shapes;  // the names drawn, in the list's order
  std::vector<int> Lines;             // each shape's line in the list
  std::vector<TNamesSheet> Sheets;
  std::vector<TNameNote> Notes;  // the list's notes and the names not drawn
  int Undrawn() const;
};

// Why the face cannot draw Name (empty when it can): too long, a character
// outside the face, nothing to draw.
std::string NameProblem(const std::string& Name, const TPatternSpec& Spec);
// The first character of Text the face has no glyph for, as NameProblem
// words it ("the face Kerfline has no “Ł” (U+0141)"); empty when it has
// them all. Anything else would be drawn from a fallback face, which is no
// pattern face.
std::string LackedCharacter(const std::string& Text, const TPatternSpec& Spec);

// Checks and lays out every name. Packed: rows of whole names, left to right
// and sheet after sheet in the list's order, their inks at least NameGap
// apart; a name larger than a sheet's text rectangle has sheets of its own,
// after the packed ones. Per name: each name's own sheets (PlanSheets).
// Returns false when Progress stopped it.
bool LayOutNames(const TNamesList& List, const TNamesSettings& Settings, const TSheetFrame& Frame,
                 TNamesLayout& Layout, const TNamesProgress& Progress = {});

// Draws a name as its face's text, its line's top-left corner at (X, Y) in
// the painter's hundredths of a millimetre, exactly where and as large as
// its outline (a cut-safe pattern as its outline).
void PaintName(QPainter& P, const TPatternShape& Shape, double X, double Y);

// "Sheet 3 of 40 — ADAM, ALAN, ALBERT…, 75 pt"; a sheet of a name that
// needs several says first how it joins the name's other sheets.
std::vector<std::string> NamesSheetLabel(const TNamesLayout& Layout, int Index);

// The laid-out names as drawings (SVG or DXF): with a "{name}" in File one
// file per name (NameFiles), otherwise all names in one file in rows as wide
// as the sheet's text rectangle. Every file is written beside its place and
// renamed only when all are complete, so nothing is left half written.
// Returns the files written: with "{name}" the one holding Layout.Shapes[i]
// at i, else File alone; an empty list when Progress stopped it. Throws
// Exception with the reason.
std::vector<std::string> ExportNames(const TNamesLayout& Layout, const std::string& File,
                                     TExportKind Kind, const TExportOptions& Options,
                                     const TNamesProgress& Progress = {});

// File with each "{name}" replaced by the name made fit for a file name
// (put in once, never read again); empty when the name makes no file name of
// its own (only wings, dots or slashes).
std::string NameFile(const std::string& File, const std::string& Name);

// The file each laid-out name goes to, in the layout's order: its NameFile,
// unless an earlier name has taken that (names compared as file names and in
// any case); then, and for a name with no file name of its own, a numbered
// one ("ADAM-2", "name-1") that is no other name's file and no file already
// in the folder.
std::vector<std::string> NameFiles(const TNamesLayout& Layout, const std::string& File);

// The report of the names not drawn and the notices, one line each:
// "line 4: ŁUKASZ — the face Kerfline has no “Ł”".
// What says where a name is: "line" in a file, "name" on a command line.
std::string NamesReport(const TNamesLayout& Layout, const std::string& Where = "line");
// One line of that report, made Printable whole; ShortName is how it quotes a name.
std::string ReportLine(const TNameNote& Note, const std::string& Where = "line");

}  // namespace Pattern
