// The three pattern faces ship with the program as font files; they are registered with the
// application at start so the editor, the preview and the printer all find them by name. When
// a file is missing the name falls back through the usual font substitution.
#pragma once

#include <QStringList>

// Family names of the shipped faces, in the Fonts menu's order.
QStringList PatternFontFamilies();

// Folders searched for the font files, first match wins: beside an installed program
// (../share/kerfline/fonts), beside the executable (fonts/), the install prefix and the
// source tree the program was built from.
QStringList PatternFontDirs();

// Registers each shipped font file found in `dirs`; returns the families now available.
QStringList RegisterPatternFonts(const QStringList& dirs = PatternFontDirs());
