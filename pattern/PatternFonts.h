// The three pattern faces ship with the program as font files; they are registered with the
// application at start so the editor, the preview and the printer all find them by name. When
// a file is missing the name falls back through the usual font substitution.
#pragma once

#include <QStringList>

#include <optional>
#include <vector>

#include "Graphics.h"

// Family names of the shipped faces, in the Fonts menu's order.
QStringList PatternFontFamilies();

// Folders searched for the font files, first match wins: beside an installed program
// (../share/kerfline/fonts), beside the executable (fonts/), the install prefix and the
// source tree the program was built from.
QStringList PatternFontDirs();

// Registers each shipped font file found in `dirs`; returns the families now available.
QStringList RegisterPatternFonts(const QStringList& dirs = PatternFontDirs());

// The installed family a name asks for, found as fontconfig users expect: in any case, an exact
// family name first, then a family the font database lists with its foundry ("Z003" finds
// "Z003 [urw]"); empty when there is none. The shipped faces come first.
QString MatchFamily(const QString& Name);

// A style a pattern can be drawn in: the editor's font and the pattern know a face by its family
// and bold and italic, so a style is one of the (up to four) those reach.
struct TFaceStyle {
  QString Name;  // as the font database names it: "Book", "Bold Oblique", "Medium Italic"
  TFontStyles Style = 0;
};
// Family's styles a pattern can be drawn in, upright first; one for a face of one style.
std::vector<TFaceStyle> DrawableStyles(const QString& Family);
// The style Style gives Family ("Book" for DejaVu Sans upright).
QString StyleNameOf(const QString& Family, TFontStyles Style);

// A style as asked for: "Bold", "Italic", "Bold Italic" or "Regular" in any face (Qt makes one
// up where the face has none), else one of Family's drawable styles by its name, in any case.
// Empty when the face has no such style; Why then says so and lists the styles it has.
std::optional<TFontStyles> FindStyle(const QString& Family, const QString& Asked,
                                     QString* Why = nullptr);

// The face whose wings ("." and "/") every other face borrows when it is
// made cut-safe: the first of the shipped faces.
QString WingFamily();
