// Long RTF of four shapes, for measuring how layout grows with the text:
// one paragraph of words; many short paragraphs; one paragraph whose
// characters alternate between bold and plain, so every run is one
// character long; and one word as long as the text, its characters
// alternating the same way (no place to break a line anywhere).
#pragma once

#include <cstddef>
#include <string>

enum class TRtfShape { OneParagraph, ShortParagraphs, OneCharacterRuns, OneWord };

inline const char* ShapeName(TRtfShape Shape) {
  switch (Shape) {
    case TRtfShape::OneParagraph:
      return "one paragraph";
    case TRtfShape::ShortParagraphs:
      return "short paragraphs";
    case TRtfShape::OneWord:
      return "one long word";
    default:
      return "one-character runs";
  }
}

// About Bytes of RTF (a little more: the last word or paragraph is finished).
inline std::string LongRtf(TRtfShape Shape, size_t Bytes) {
  static const char* const words[] = {"fret",  "saw",   "blade",   "pattern", "scroll",
                                      "maple", "cherry", "walnut", "kerf",    "drill",
                                      "bevel", "sanding", "veneer", "glue",   "template"};
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
  rtf.reserve(Bytes + 256);
  size_t n = 0;
  while (rtf.size() < Bytes) {
    const char* w = words[(n * 7 + n / 15) % 15];
    ++n;
    if (Shape == TRtfShape::OneCharacterRuns || Shape == TRtfShape::OneWord) {
      bool bold = false;
      for (const char* c = w; *c; ++c) {
        rtf += bold ? "\\b0 " : "\\b ";
        rtf += *c;
        bold = !bold;
      }
      if (bold) rtf += "\\b0 ";
      if (Shape == TRtfShape::OneCharacterRuns) rtf += ' ';
      continue;
    }
    rtf += w;
    rtf += ' ';
    if (Shape == TRtfShape::ShortParagraphs && n % 9 == 0) rtf += "\\par\n";
  }
  rtf += "}";
  return rtf;
}
