// A pattern saved to be made again (a repeat order): the one-name job as the
// window holds it, in a small text file.
//
// The file is JSON, UTF-8, lengths in millimetres:
//   {
//     "format": "kerfline-pattern",   always
//     "version": 1,                   the format's version; a newer one is refused
//     "text": ".LEO/",                the name as drawn, wings and all
//     "face": "Kerfline",             the font family
//     "style": ["bold", "italic"],    optional; also "underline", "strikeout"
//     "size": 120,                    points (20 to 2000); what the pattern is drawn at
//     "sizedBy": "points",            "points", "length" or "board": how the maker sized it
//     "length": 305.2,                the ink's length then (information)
//     "colour": "#000000",
//     "unit": "mm",                   or "in": the unit the sheets and messages use
//     "mirror": false,
//     "cut": { "bridge": 1, "blade": 0.5, "letterOverlap": 0, "railHeight": 0 }
//   }
// Members a reader does not know are passed over, so a later version that
// only adds members keeps its version number.
#pragma once

#include <string>

#include "PatternJob.h"

namespace Pattern {

inline constexpr int PatternFormatVersion = 1;
// What a pattern file's name ends in.
inline constexpr const char* PatternFileSuffix = ".kerfline";
// The longest name a pattern holds (characters).
inline constexpr int MaxPatternText = 1000;

struct TPatternDocument {
  // Pattern (text, face, style, size, colour, the saw's widths), Unit and
  // Mirror; CutSafe.On is not kept: it follows from the face.
  TJobSpec Job;
  enum TSizedBy { sbPoints, sbLength, sbBoard };
  TSizedBy SizedBy = sbPoints;
  double Length = 0;  // hundredths of a millimetre
};

// The document as its file's bytes.
std::string PatternDocumentText(const TPatternDocument& Document);
// The document a file's bytes hold. Throws Exception saying why not, with
// File as the name the message gives.
TPatternDocument ParsePatternDocument(const std::string& Bytes, const std::string& File);

// Reads and writes pattern files (written whole: a failed save leaves the
// file as it was). Throw Exception with the reason.
TPatternDocument ReadPatternFile(const std::string& File);
void WritePatternFile(const std::string& File, const TPatternDocument& Document);

}  // namespace Pattern
