/*
 * Converts formatted text between an in-memory list of paragraphs and runs and RTF source, in both
 * directions. Writing builds the body first and gathers fonts and colours along the way, so the
 * tables can go out ahead of it. Reading is a single pass over the bytes: control words change a
 * current state, a brace saves or restores it, and each decoded character is stored with the
 * formatting in force at that moment. Because fonts and colours are looked up per character, their
 * tables must come before the text that uses them. Text is held as UTF-8 on both sides, while the
 * RTF written escapes non-ASCII characters.
 */
#include "RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>

// ---- Content ---------------------------------------------------------------------

std::string TRichContent::PlainText() const {
  std::string out;
  for (size_t i = 0; i < Paragraphs.size(); ++i) {
    // The separator goes between paragraphs, not after the last: "a" and "b" give "a\nb". No
    // paragraphs and one empty paragraph both give an empty string.
    if (i) out += '\n';
    for (const auto& r : Paragraphs[i].Runs) out += r.Text;
  }
  return out;
}

// Rebuilds each run list so that no run is empty and no two neighbours share a format. Empty runs
// are dropped before the comparison, so bold "a", an empty italic run and bold "b" end as one bold
// "ab". Paragraphs without runs stay.
void TRichContent::Normalize() {
  for (auto& p : Paragraphs) {
    std::vector<TRichRun> runs;
    for (auto& r : p.Runs) {
      if (r.Text.empty()) continue;
      if (!runs.empty() && runs.back().SameFormat(r))
        runs.back().Text += r.Text;
      else
        runs.push_back(std::move(r));
    }
    p.Runs = std::move(runs);
  }
}

namespace {

// Decodes one UTF-8 sequence at S[I]; malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view S, size_t& I) {
  const auto b = static_cast<unsigned char>(S[I++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  // Stray continuation bytes (0x80..0xBF) have extra = -1 and must leave here, before extra is
  // used as a shift count.
  if (extra < 0 || b >= 0xF8) return 0xFFFD;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following
  // bytes. E2 82 AC starts as 0x02, then becomes 0x82 and finally 0x20AC.
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so decoding resumes with it and a valid
    // character after a truncated one is kept.
    if (I >= S.size() || (static_cast<unsigned char>(S[I]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(S[I++]) & 0x3F);
  }
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) Cp = 0xFFFD;
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

// Windows-1252 bytes 0x80..0x9F; the rest of the page is Latin-1.
char32_t FromCp1252(unsigned char B) {
  static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  if (B >= 0x80 && B < 0xA0) return high[B - 0x80];
  return B;
}

// Turns UTF-8 text into RTF that is pure ASCII. The space after \tab and \line ends the control
// word and is swallowed by the reader, so it adds nothing to the text.
void AppendEscapedText(std::string& Out, std::string_view Text) {
  size_t i = 0;
  while (i < Text.size()) {
    const char32_t cp = NextCodePoint(Text, i);
    if (cp == '\\' || cp == '{' || cp == '}') {
      Out += '\\';
      Out += static_cast<char>(cp);
    } else if (cp == '\t') {
      Out += "\\tab ";
    } else if (cp == 0x2028 || cp == '\n' || cp == '\r') {
      // A line feed inside a run is a line break within the paragraph, not a new paragraph; it
      // reads back as U+2028.
      Out += "\\line ";
    } else if (cp >= 0x20 && cp < 0x80) {
      Out += static_cast<char>(cp);
    } else if (cp < 0x20) {
      // Other control characters have no place in the text.
    } else {
      auto emit = [&Out](int v) { Out += "\\u" + std::to_string(static_cast<int16_t>(v)) + "?"; };
      if (cp > 0xFFFF) {
        // Characters above U+FFFF go out as a surrogate pair. For U+1F600, v is 0xF600, giving
        // 0xD83D and 0xDE00.
        const char32_t v = cp - 0x10000;
        emit(0xD800 + static_cast<int>(v >> 10));
        emit(0xDC00 + static_cast<int>(v & 0x3FF));
      } else {
        emit(static_cast<int>(cp));
      }
    }
  }
}

// A font name as the font table holds it: no separators, non-ASCII escaped.
std::string EscapeFontName(const std::string& Name) {
  // A ';' would end the table entry early. Filtering byte by byte cannot split a UTF-8 sequence,
  // since its bytes are all 0x80 or above.
  std::string plain;
  for (char c : Name)
    if (c != ';' && c != '{' && c != '}' && c != '\\') plain += c;
  std::string out;
  AppendEscapedText(out, plain);
  return out;
}

}  // namespace

// Fonts and colours are numbered in order of first use while the body is built, so the body has to
// be complete before the header and its tables are assembled.
std::string WriteRtf(const TRichContent& Content) {
  std::vector<std::string> fonts;
  std::vector<TColor> colors;  // entry 0 is the automatic colour
  auto fontIndex = [&](const std::string& f) {
    auto it = std::find(fonts.begin(), fonts.end(), f);
    if (it != fonts.end()) return static_cast<int>(it - fonts.begin());
    fonts.push_back(f);
    return static_cast<int>(fonts.size() - 1);
  };
  auto colorIndex = [&](TColor c) {
    if (c == clDefault) return 0;
    auto it = std::find(colors.begin(), colors.end(), c);
    // The +1 leaves index 0 to the automatic colour: the first real colour sits at position 0 of
    // the vector and is written as \cf1. After a push, size() already equals that shifted index.
    if (it != colors.end()) return static_cast<int>(it - colors.begin()) + 1;
    colors.push_back(c);
    return static_cast<int>(colors.size());
  };

  std::string body;
  for (const auto& p : Content.Paragraphs) {
    // \pard clears the alignment left by the paragraph before, which would otherwise carry over.
    body += "\\pard";
    switch (p.Alignment) {
      case paCenter:
        body += "\\qc";
        break;
      case paRight:
        body += "\\qr";
        break;
      case paJustify:
        body += "\\qj";
        break;
      default:
        body += "\\ql";
    }
    for (const auto& r : p.Runs) {
      // Each run has its own group, so its styles end at the closing brace and need no switching
      // off. Sizes are in half-points: 24 means 12 points.
      body += "{\\f" + std::to_string(fontIndex(r.Face)) + "\\fs" +
              std::to_string(std::max(1, r.HalfPoints)) + "\\cf" +
              std::to_string(colorIndex(r.Color));
      if (r.Style & fsBold) body += "\\b";
      if (r.Style & fsItalic) body += "\\i";
      if (r.Style & fsUnderline) body += "\\ul";
      if (r.Style & fsStrikeOut) body += "\\strike";
      // Ends the last control word. Without it, text starting with "5" after \cf0 would be read as
      // part of the number, and letters after \b as part of the word.
      body += ' ';
      AppendEscapedText(body, r.Text);
      body += '}';
    }
    body += "\\par\n";
  }
  // The header names \deff0, so entry 0 must exist even when there are no runs.
  if (fonts.empty()) fonts.push_back("Arial");

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i)
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + EscapeFontName(fonts[i]) + ";}";
  // The lone ';' is the empty entry 0, the automatic colour; the entries that follow line up with
  // the indices from colorIndex.
  out += "}\n{\\colortbl ;";
  for (TColor c : colors)
    out += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) +
           "\\blue" + std::to_string(GetBValue(c)) + ";";
  out += "}\n" + body + "}\n";
  return out;
}

// ---- Reader ------------------------------------------------------------------------

namespace {

enum TDestination { dText, dFontTable, dColorTable, dSkip };

// Everything that a group scopes. Push copies the whole struct and Pop puts it back, so a field
// added here is restored at the closing brace, whereas a reader field lives on across groups.
struct TReaderState {
  TDestination Dest = dText;
  int Font = 0;
  int HalfPoints = 24;
  int Color = 0;
  TFontStyles Style = 0;
  TParaAlignment Alignment = paLeft;
  int SkipAfterUnicode = 1;  // \ucN
  int FontEntry = -1;        // font being defined in the font table
};

// Groups nested deeper than this are read as part of their parent.
constexpr size_t MaxDepth = 256;
// A bound on paragraphs, so hostile input cannot make the reader's output
// many times larger than its input.
constexpr size_t MaxParagraphs = 1'000'000;

// Names groups whose content is not document text. The match is exact and case-sensitive, and the
// caller asks only for the first word of a group.
bool IsDestination(std::string_view Word) {
  static const char* const words[] = {"author",
                                      "buptim",
                                      "colorschememapping",
                                      "comment",
                                      "creatim",
                                      "datastore",
                                      "doccomm",
                                      "falt",
                                      "footer",
                                      "footerf",
                                      "footerl",
                                      "footerr",
                                      "footnote",
                                      "generator",
                                      "header",
                                      "headerf",
                                      "headerl",
                                      "headerr",
                                      "info",
                                      "keywords",
                                      "latentstyles",
                                      "listtable",
                                      "listoverridetable",
                                      "object",
                                      "operator",
                                      "panose",
                                      "pict",
                                      "printim",
                                      "revtim",
                                      "rsidtbl",
                                      "stylesheet",
                                      "subject",
                                      "themedata",
                                      "title",
                                      "xmlnstbl",
                                      "mmathPr",
                                      "fldinst",
                                      "bkmkstart",
                                      "bkmkend",
                                      "nonshppict",
                                      "shppict",
                                      "template",
                                      "filetbl",
                                      "revtbl",
                                      "pgdsctbl",
                                      "upr"};
  for (const char* w : words)
    if (Word == w) return true;
  return false;
}

class TRtfReader {
 public:
  explicit TRtfReader(std::string_view In) : FIn(In) {}

  TRichContent Read() {
    // There is always at least one paragraph, which lets CodePoint and Paragraph use back()
    // unchecked. Empty input therefore yields one empty paragraph.
    FContent.Paragraphs.emplace_back();
    while (FPos < FIn.size()) {
      const char c = FIn[FPos];
      if (c == '{') {
        ++FPos;
        Push();
      } else if (c == '}') {
        ++FPos;
        Pop();
      } else if (c == '\\') {
        ++FPos;
        ControlSymbol();
      } else if (c == '\r' || c == '\n') {
        // Bare line ends in RTF source are layout, not text; they also leave FGroupStart set, so a
        // destination word may follow on the next line.
        ++FPos;
      } else {
        Char(static_cast<unsigned char>(c));
        ++FPos;
      }
    }
    // The last paragraph mark closes the last paragraph; an open paragraph
    // after it is kept only if it has text, with the alignment in force at
    // its last character (the groups around it may have closed since).
    if (FContent.Paragraphs.back().Runs.empty())
      FContent.Paragraphs.back().Alignment = FState.Alignment;
    // WriteRtf ends each paragraph with \par, which opens one more here. Dropping that empty one
    // keeps the paragraph count equal on a round trip.
    if (FContent.Paragraphs.size() > 1 && FContent.Paragraphs.back().Runs.empty())
      FContent.Paragraphs.pop_back();
    FContent.Normalize();
    return std::move(FContent);
  }

 private:
  void Push() {
    if (FStack.size() >= MaxDepth) {
      // Past the limit only the brace is counted, so that the matching closing brace is swallowed
      // by Pop and does not end an outer group too soon.
      ++FOverflow;
      return;
    }
    FStack.push_back(FState);
    FGroupStart = true;
  }

  void Pop() {
    if (FOverflow > 0) {
      --FOverflow;
      return;
    }
    if (FStack.empty()) return;  // unbalanced: ignore the extra brace
    // Stores a name that was not closed by ';'. This must come before the restore below, because
    // FontEntry is part of the state being replaced.
    if (FState.Dest == dFontTable && FState.FontEntry >= 0) FinishFontName();
    FState = FStack.back();
    FStack.pop_back();
    FGroupStart = false;
  }

  // After a backslash: a control word, a control symbol or an escaped char.
  void ControlSymbol() {
    if (FPos >= FIn.size()) return;
    const char c = FIn[FPos];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      ControlWord();
      return;
    }
    ++FPos;
    FGroupStart = false;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Char(static_cast<unsigned char>(c));
        break;
      case '\'': {
        // Both digits are checked against the end of input. \'93 gives 9 * 16 + 3 = 147, or 0x93,
        // which is then mapped through the code page.
        const int hi = FPos < FIn.size() ? Hex(FIn[FPos]) : -1;
        const int lo = FPos + 1 < FIn.size() ? Hex(FIn[FPos + 1]) : -1;
        if (hi >= 0 && lo >= 0) {
          FPos += 2;
          CodePoint(FromCp1252(static_cast<unsigned char>(hi * 16 + lo)));
        } else if (hi >= 0) {
          ++FPos;  // a broken escape shows nothing
        }
        break;
      }
      case '~':
        CodePoint(0x00A0);
        break;
      case '_':
        CodePoint(0x2011);
        break;
      case '*':
        FState.Dest = dSkip;  // an optional destination this reader does not know
        break;
      case '\r':
      case '\n':
        // A backslash before a line end means the same as \par.
        Paragraph();
        break;
      default:
        break;  // \- and others: nothing to show
    }
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  void ControlWord() {
    const size_t start = FPos;
    while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos]))) ++FPos;
    // No word this reader knows is longer; a longer one is read whole and ignored.
    const std::string_view word = FIn.substr(start, std::min<size_t>(FPos - start, 32));
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    if (FPos < FIn.size() && FIn[FPos] == '-') {
      negative = true;
      ++FPos;
    }
    int digits = 0;
    while (FPos < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FPos]))) {
      hasParam = true;
      // Digits after the tenth are consumed but not added, so param cannot overflow. The clamp
      // below then makes the cast to int exact: 99999999999 becomes 9999999999 and then
      // 2147483647.
      if (digits++ < 10) param = param * 10 + (FIn[FPos] - '0');
      ++FPos;
    }
    if (negative) param = -param;
    param = std::clamp<long long>(param, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max());
    // Just one space belongs to the word; a second one is text.
    if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;  // the delimiter space
    // Read before it is cleared, since Word needs to know whether this was the first item in its
    // group.
    const bool groupStart = FGroupStart;
    FGroupStart = false;
    Word(word, hasParam, static_cast<int>(param), groupStart);
  }

  void Word(std::string_view W, bool HasParam, int Param, bool GroupStart) {
    // A toggle without a number means on: \b gives 1 and \b0 gives 0. Param itself is 0 when no
    // number was given.
    const int value = HasParam ? Param : 1;
    if (W == "bin") {
      // Binary data: skip it whole, however long it claims to be.
      const size_t n = HasParam && Param > 0 ? static_cast<size_t>(Param) : 0;
      // Comes before the destination tests because raw bytes inside a skipped group may contain
      // braces, which would upset the nesting if they were parsed.
      FPos = std::min(FIn.size(), FPos + n);
      return;
    }
    if (GroupStart && IsDestination(W)) {
      // No matching reset is needed: the closing brace restores the destination of the enclosing
      // group.
      FState.Dest = dSkip;
      return;
    }
    if (W == "fonttbl") {
      FState.Dest = dFontTable;
      return;
    }
    if (W == "colortbl") {
      FState.Dest = dColorTable;
      // The list starts out with one automatic entry. If it stayed, the table's own entry 0 would
      // land at index 1 and every \cf would pick the wrong colour.
      FColors.clear();  // each ';' ends an entry; an empty first entry is the automatic colour
      FPendingColor = clDefault;
      return;
    }
    if (FState.Dest == dSkip) return;
    if (FState.Dest == dFontTable) {
      if (W == "f") {
        // A new \f also ends an entry that had no ';', so its name is not lost or joined to the
        // next.
        if (FState.FontEntry >= 0) FinishFontName();
        FState.FontEntry = Param;
        FFontName.clear();
      } else if (W == "uc") {
        FState.SkipAfterUnicode = std::clamp(Param, 0, 16);
      } else if (W == "u") {
        // A face name is escaped as text is: \uN with its fallback.
        const int v = Param < 0 ? Param + 65536 : Param;
        Unicode(v >= 0 && v <= 0xFFFF ? static_cast<char32_t>(v) : 0xFFFD);
        SkipFallback();
      }
      return;
    }
    if (FState.Dest == dColorTable) {
      const int v = std::clamp(Param, 0, 255);
      if (W == "red") FPendingColor = SetChannel(FPendingColor, 0, v);
      if (W == "green") FPendingColor = SetChannel(FPendingColor, 8, v);
      if (W == "blue") FPendingColor = SetChannel(FPendingColor, 16, v);
      return;
    }
    if (W == "par") {
      Paragraph();
    } else if (W == "pard") {
      // Only the alignment is reset; character formatting runs on until \plain or the end of the
      // group.
      FState.Alignment = paLeft;
    } else if (W == "ql" || W == "qc" || W == "qr" || W == "qj") {
      FState.Alignment = W == "qc"   ? paCenter
                         : W == "qr" ? paRight
                         : W == "qj" ? paJustify
                                     : paLeft;
    } else if (W == "plain") {
      FState.Font = FDefaultFont;
      FState.HalfPoints = 24;
      FState.Color = 0;
      FState.Style = 0;
    } else if (W == "deff") {
      FDefaultFont = Param;
      // The default font applies at once as well as after \plain, so text with no \f of its own
      // uses it.
      FState.Font = Param;
    } else if (W == "f") {
      FState.Font = Param;
    } else if (W == "fs") {
      FState.HalfPoints = HasParam ? std::clamp(Param, 1, 3276) : 24;
    } else if (W == "cf") {
      // The index is not checked against the table here; CodePoint does that and falls back to the
      // automatic colour.
      FState.Color = std::max(0, Param);
    } else if (W == "b") {
      SetStyle(fsBold, value != 0);
    } else if (W == "i") {
      SetStyle(fsItalic, value != 0);
    } else if (W == "ul") {
      SetStyle(fsUnderline, value != 0);
    } else if (W == "ulnone") {
      SetStyle(fsUnderline, false);
    } else if (W == "strike") {
      SetStyle(fsStrikeOut, value != 0);
    } else if (W == "uc") {
      FState.SkipAfterUnicode = std::clamp(Param, 0, 16);
    } else if (W == "u") {
      // A signed 16-bit value; anything outside that is not a character.
      const int v = Param < 0 ? Param + 65536 : Param;
      Unicode(v >= 0 && v <= 0xFFFF ? static_cast<char32_t>(v) : 0xFFFD);
      SkipFallback();
    } else if (W == "tab") {
      CodePoint('\t');
    } else if (W == "line") {
      CodePoint(0x2028);
    } else if (W == "emdash") {
      CodePoint(0x2014);
    } else if (W == "endash") {
      CodePoint(0x2013);
    } else if (W == "bullet") {
      CodePoint(0x2022);
    } else if (W == "lquote") {
      CodePoint(0x2018);
    } else if (W == "rquote") {
      CodePoint(0x2019);
    } else if (W == "ldblquote") {
      CodePoint(0x201C);
    } else if (W == "rdblquote") {
      CodePoint(0x201D);
    }
    // Anything else is a word this reader does not need.
  }

  static TColor SetChannel(TColor C, int Shift, int V) {
    // The first channel named turns the automatic colour into black, and unnamed channels stay 0.
    // Red is the low byte, so \red16\green32\blue48 builds 0x302010. An entry with no channels
    // remains automatic.
    if (C == clDefault) C = 0;
    return (C & ~(0xFF << Shift)) | (V << Shift);
  }

  void SetStyle(TFontStyles S, bool On) {
    FState.Style = On ? (FState.Style | S) : (FState.Style & ~S);
  }

  // Skips the replacement characters after \uN: plain characters or \'hh.
  void SkipFallback() {
    for (int n = FState.SkipAfterUnicode; n > 0 && FPos < FIn.size(); --n) {
      const char c = FIn[FPos];
      // Braces are left for the main loop, which must see each one to keep the groups balanced.
      if (c == '{' || c == '}') return;
      if (c == '\\') {
        if (FPos + 1 < FIn.size() && FIn[FPos + 1] == '\'')
          FPos = std::min(FIn.size(), FPos + 4);
        else
          return;  // a control word ends the fallback
      } else {
        ++FPos;
      }
    }
  }

  void Unicode(char32_t Unit) {
    if (Unit >= 0xD800 && Unit <= 0xDBFF) {
      FHighSurrogate = Unit;
      return;
    }
    if (Unit >= 0xDC00 && Unit <= 0xDFFF && FHighSurrogate) {
      CodePoint(0x10000 + ((FHighSurrogate - 0xD800) << 10) + (Unit - 0xDC00));
      FHighSurrogate = 0;
      return;
    }
    FHighSurrogate = 0;
    CodePoint(Unit);
  }

  void Char(unsigned char C) {
    FGroupStart = false;
    if (FState.Dest == dFontTable) {
      if (C == ';')
        FinishFontName();
      else
        CodePoint(C < 0x80 ? C : FromCp1252(C));
      return;
    }
    if (FState.Dest == dColorTable) {
      if (C == ';') {
        // Entries past 4096 are dropped, and text that refers to them takes the automatic colour.
        if (FColors.size() < 4096) FColors.push_back(FPendingColor);
        FPendingColor = clDefault;
      }
      return;
    }
    if (C < 0x20) return;
    if (C < 0x80)
      CodePoint(C);
    else
      CodePoint(FromCp1252(C));  // a raw 8-bit byte is taken in the ANSI code page
  }

  // Stores the collected name without its surrounding spaces; a repeated font number replaces the
  // earlier name. Setting FontEntry to -1 keeps Pop from storing the entry a second time after a
  // ';'.
  void FinishFontName() {
    if (FState.FontEntry >= 0) {
      std::string name = FFontName;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      FFonts[FState.FontEntry] = name;
    }
    FState.FontEntry = -1;
    FFontName.clear();
  }

  // The common end point for characters, whether plain, escaped or named by a word. The
  // destination decides whether they join a font name, become text or vanish.
  void CodePoint(char32_t Cp) {
    if (FState.Dest == dFontTable) {
      if (FState.FontEntry >= 0 && Cp >= 0x20 && FFontName.size() < 256) AppendUtf8(FFontName, Cp);
      return;
    }
    if (FState.Dest != dText) return;
    if (Cp < 0x20 && Cp != '\t') return;  // control characters are not text
    auto& para = FContent.Paragraphs.back();
    TRichRun run;
    auto f = FFonts.find(FState.Font);
    // Numbers are resolved to a face and a colour now, so the finished runs do not depend on the
    // tables. An unknown or unnamed font becomes Arial.
    run.Face = f != FFonts.end() && !f->second.empty() ? f->second : "Arial";
    run.HalfPoints = FState.HalfPoints;
    run.Color = FState.Color > 0 && FState.Color < static_cast<int>(FColors.size())
                    ? FColors[FState.Color]
                    : clDefault;
    run.Style = FState.Style;
    // A new run starts only when the format differs from the last one, so "ab" in one format is
    // one run however many groups or words it came from.
    if (para.Runs.empty() || !para.Runs.back().SameFormat(run)) para.Runs.push_back(run);
    AppendUtf8(para.Runs.back().Text, Cp);
    // Kept up to date per character for a final paragraph that has no mark; otherwise Paragraph
    // sets the alignment again at the mark.
    para.Alignment = FState.Alignment;
  }

  // Paragraph properties in force at the mark belong to the paragraph it ends.
  void Paragraph() {
    if (FState.Dest != dText) return;
    // At the bound further marks are ignored and the text after them joins the last paragraph, so
    // no text is lost.
    if (FContent.Paragraphs.size() >= MaxParagraphs) return;
    FContent.Paragraphs.back().Alignment = FState.Alignment;
    FContent.Paragraphs.emplace_back();
  }

  std::string_view FIn;
  size_t FPos = 0;
  TReaderState FState;
  std::vector<TReaderState> FStack;
  size_t FOverflow = 0;
  bool FGroupStart = false;
  // A map, because font numbers come from the document and need be neither consecutive nor small.
  std::map<int, std::string> FFonts;
  std::string FFontName;
  int FDefaultFont = 0;
  std::vector<TColor> FColors{clDefault};
  TColor FPendingColor = clDefault;
  // 0 means that no first half of a pair is waiting.
  char32_t FHighSurrogate = 0;
  TRichContent FContent;
};

}  // namespace

// Reports no errors: malformed input gives whatever text could be read. The bytes behind Rtf need
// to live only for this call, as the result holds its own strings.
TRichContent ReadRtf(std::string_view Rtf) {
  return TRtfReader(Rtf).Read();
}
