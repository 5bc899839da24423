// The pattern written as a file at its exact size, for lasers, routers,
// cutters and print shops: SVG and DXF of the welded outline, and a PDF page
// the size of the pattern. Each file is written whole or not at all.
#pragma once

#include <string>

#include "Graphics.h"
#include "PatternGeometry.h"

namespace Pattern {

enum TExportKind { ekSvg, ekDxf, ekPdf };

struct TExportOptions {
  // A hairline (0.1 mm) along the outline and no fill: what a laser cuts.
  bool OutlineOnly = false;
  TColor Color = clBlack;
  std::string Title;  // the name, as the file's title where the format has one
  // A cutter's kerf (hundredths of a millimetre, 0 to MaxKerf): the outline
  // is moved outward by half of it, so parts come out at the size drawn.
  double Kerf = 0;
  // Turned over left to right within its own bounds, for the back of a board.
  bool Mirror = false;
};

inline constexpr double MaxKerf = 100;

// The kind a file name's extension asks for (case ignored); false for none of them.
bool ExportKindOf(const std::string& File, TExportKind& Kind);
// "svg", "dxf", "pdf".
const char* ExportExtension(TExportKind Kind);
// A file name for the pattern: the text without its wings and characters a
// file name cannot hold, "pattern" when nothing is left ("BARTHOLOMEW.svg").
std::string DefaultExportName(const std::string& Text, TExportKind Kind);
// The text as a file name takes it, by the same rules, with no extension;
// empty when nothing is left.
std::string FileNamePart(const std::string& Text);

// The documents themselves, the pattern's bounding box at the origin.
std::string SvgDocument(const TPatternGeometry& Geometry, const TExportOptions& Options);
std::string DxfDocument(const TPatternGeometry& Geometry);

// The PDF page's margin round the pattern (hundredths of a millimetre).
inline constexpr double PdfPageMargin = 1000;

// The file's bytes for Kind (a PDF: one page the size of the pattern plus
// the margin). Throws Exception when the pattern is empty.
std::string ExportDocument(const TPatternGeometry& Geometry, TExportKind Kind,
                           const TExportOptions& Options);

// Writes the geometry as File's kind (a PDF: one page the size of the
// pattern plus the margin). Throws Exception with the reason when the
// pattern is empty or the file cannot be written; a file already there is
// replaced only once the new one is complete.
void ExportGeometry(const TPatternGeometry& Geometry, const std::string& File, TExportKind Kind,
                    const TExportOptions& Options);

}  // namespace Pattern
