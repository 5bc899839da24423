// The RTF writer and reader on their own.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "RichText.h"

// Readable failures.
void PrintTo(const TRichContent& C, std::ostream* Os) {
  for (const auto& p : C.Paragraphs) {
    *Os << "\n  [align " << p.Alignment << "]";
    for (const auto& r : p.Runs)
      *Os << " {" << r.Face << " " << r.HalfPoints << " #" << std::hex << r.Color << std::dec
          << " s" << int(r.Style) << " '" << r.Text << "'}";
  }
}

namespace {

// Sizes count in half points, so the default 24 is 12-point text. The defaults let a case name
// just the properties it is about.
TRichRun MakeRun(const std::string& Text, const std::string& Face = "Arial", int HalfPoints = 24,
                 TColor Color = clDefault, TFontStyles Style = 0) {
  return {Text, Face, HalfPoints, Color, Style};
}

TEST(Rtf, RoundTripKeepsTextAndFormat) {
  TRichContent c;
  c.Paragraphs.push_back({paCenter, {MakeRun(".ADAM/", "Kerfline", 240, clRed)}});
  c.Paragraphs.push_back(
      {paRight,
       {MakeRun("bold ", "DejaVu Sans", 20, clBlue, fsBold),
        MakeRun("italic under", "DejaVu Serif", 31, RGB(1, 2, 3), fsItalic | fsUnderline),
        MakeRun(" struck", "Arial", 24, clDefault, fsStrikeOut)}});
  c.Paragraphs.push_back({paLeft, {}});  // an empty line
  // Braces and the backslash are RTF syntax: written bare, they would open or close a group or
  // start a control word instead of standing in the text. The tab and U+2028 must come back as the
  // same characters, not as a blank or a new paragraph.
  c.Paragraphs.push_back({paJustify, {MakeRun("braces {} and \\ back\ttab\u2028next")}});
  c.Paragraphs.push_back({paLeft, {MakeRun("caf\u00e9 \u20ac \u65e5\u672c \U0001F600 \u00a0")}});
  const std::string rtf = WriteRtf(c);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  // The loop variable is unsigned because a byte such as 0xE9 is negative in a signed char and
  // would pass as less than 0x80.
  for (unsigned char ch : rtf) EXPECT_LT(ch, 0x80) << "RTF is 7-bit";
  EXPECT_NE(rtf.find("\\fonttbl"), std::string::npos);
  EXPECT_NE(rtf.find("\\colortbl ;\\red255\\green0\\blue0;"), std::string::npos);
  EXPECT_NE(rtf.find("\\fs240"), std::string::npos);
  EXPECT_NE(rtf.find("\\qc"), std::string::npos);
  EXPECT_EQ(ReadRtf(rtf), c);
}

TEST(Rtf, EmptyContentIsOneEmptyParagraph) {
  TRichContent empty;
  empty.Paragraphs.push_back({});
  EXPECT_EQ(ReadRtf(WriteRtf(empty)), empty);
  EXPECT_EQ(ReadRtf(""), empty);
  EXPECT_EQ(ReadRtf("{\\rtf1}").PlainText(), "");
}

TEST(Rtf, ReadsOtherProgramsRtf) {
  // As word processors write it: header groups to skip, \plain, \'hh,
  // \uN with fallbacks, destinations marked \*, fonts without inner groups.
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\froman "
      "Times New Roman;}{\\colortbl;\\red0\\green128\\blue0;}"
      "{\\*\\generator Some Writer 1.0;}{\\info{\\title Secret}{\\author Someone}}"
      "{\\stylesheet{\\s0 Normal;}}\\viewkind4\\uc1\n"
      "\\pard\\qc\\f1\\fs48\\cf1\\b Caf\\'e9\\b0  \\u8364\\'80 x\\par\n"
      "\\pard\\plain Na\\u239?ve {\\*\\unknowndest hidden} {\\field{\\*\\fldinst HYPERLINK "
      "x}{\\fldrslt shown}}\\line end\\par}";
  const TRichContent c = ReadRtf(rtf);
  ASSERT_EQ(c.Paragraphs.size(), 2u);
  EXPECT_EQ(c.Paragraphs[0].Alignment, paCenter);
  ASSERT_GE(c.Paragraphs[0].Runs.size(), 2u);
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Text, "Caf\u00e9");
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Face, "Times New Roman");
  EXPECT_EQ(c.Paragraphs[0].Runs[0].HalfPoints, 48);
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Color, RGB(0, 128, 0));
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Style, fsBold);
  EXPECT_EQ(c.Paragraphs[0].Runs[1].Style, 0);
  EXPECT_EQ(c.PlainText(), "Caf\u00e9 \u20ac x\nNa\u00efve  shown\u2028end");
  EXPECT_EQ(c.Paragraphs[1].Alignment, paLeft);
  EXPECT_EQ(c.Paragraphs[1].Runs[0].Face, "Helvetica");  // \plain: the default font
}

// A paragraph takes the alignment in force at its mark; the last one, which
// may have none, takes the alignment in force at its last character, even
// when the group that set it has closed since.
TEST(Rtf, LastParagraphWithoutMarkKeepsItsAlignment) {
  const struct {
    const char* Rtf;
    std::vector<TParaAlignment> Want;
  } cases[] = {
      {"{\\rtf1\\qc centred}", {paCenter}},
      {"{\\rtf1{\\qr right}}", {paRight}},
      {"{\\rtf1\\qj a\\par\\qc b}", {paJustify, paCenter}},
      {"{\\rtf1\\qc a\\par\\pard\\qr b\\par}", {paCenter, paRight}},
      {"{\\rtf1{\\qc a}\\par b}", {paLeft, paLeft}},  // the group closed before the mark
  };
  for (const auto& c : cases) {
    const TRichContent content = ReadRtf(c.Rtf);
    std::vector<TParaAlignment> got;
    for (const auto& p : content.Paragraphs) got.push_back(p.Alignment);
    EXPECT_EQ(got, c.Want) << c.Rtf;
  }
}

TEST(Rtf, MalformedInputNeverFailsAndKeepsWhatItCan) {
  const struct {
    std::string In;
    std::string Text;
  } cases[] = {
      {"{\\rtf1 unbalanced {{{ text", "unbalanced  text"},
      {"{\\rtf1 extra}}}} closing}", "extra closing"},
      {"{\\rtf1\\fs99999999999999999999 huge \\f-2147483649 font \\cf77777 colour}",
       "huge font colour"},
      {"{\\rtf1 truncated \\'4", "truncated "},
      {"{\\rtf1 truncated \\", "truncated "},
      {"{\\rtf1 \\u-1? neg \\u99999999? big}", "\uffff neg \ufffd big"},
      {"{\\rtf1 a\\bin2147483647 never read}", "a"},
      {"{\\rtf1 a\\bin3 {}}b}", "ab"},
      {"{\\rtf1\\uc999\\u65 xyz}", "A"},
      {"{\\rtf1 a\\u-c1 b}", "a1 b"},  // no digits: no character, and no control one
      {"{\\rtf1{\\fonttbl{\\f0 unterminated font", ""},
      {"{\\rtf1\\averyveryveryveryveryveryveryveryveryverylongcontrolword x}", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadRtf(c.In).PlainText(), c.Text) << c.In;
}

TEST(Rtf, DeepNestingAndJunkStayBounded) {
  std::string deep = "{\\rtf1 ";
  // None of these groups is closed. The reader has to get through 100000 open levels without
  // running out of stack and still keep the text in the innermost one.
  for (int i = 0; i < 100000; ++i) deep += "{\\b ";
  deep += "deep";
  EXPECT_EQ(ReadRtf(deep).PlainText(), "deep");

  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string junk = "{\\rtf1 ";
    // * and % bind equally and from the left, before the +, so lengths stay between 1 and 3000:
    // round 82 gives 3034 % 3000 = 34, a length of 35.
    const int n = 1 + round * 37 % 3000;
    for (int i = 0; i < n; ++i) junk += static_cast<char>(byte(rng));
    const TRichContent c = ReadRtf(junk);
    EXPECT_FALSE(c.Paragraphs.empty());
    // Text may grow on reading: the single byte 0x80 is the euro sign in code page 1252 and takes
    // three bytes in UTF-8. Four times the input is the ceiling.
    EXPECT_LE(c.PlainText().size(), junk.size() * 4);
  }
}

}  // namespace

namespace {

// Face names are escaped as text is and come back as they went in, also
// when other programs write them with \'hh or \uN.
TEST(Rtf, FaceNamesKeepTheirLetters) {
  for (const std::string face : {"Kerfline \u00e9t\u00e9", "\u65e5\u672c Sans", "Caf\u00e9;{x}"}) {
    SCOPED_TRACE(face);
    TRichContent c;
    c.Paragraphs.push_back({paLeft, {MakeRun("name", face, 48)}});
    const TRichContent back = ReadRtf(WriteRtf(c));
    ASSERT_EQ(back.Paragraphs.size(), 1u);
    ASSERT_EQ(back.Paragraphs[0].Runs.size(), 1u);
    // Separators cannot stand in a face name; everything else stays.
    std::string expected;
    // Going byte by byte cannot damage a letter, since every byte of a multi-byte UTF-8 character
    // is 0x80 or higher and so never equals one of these three. The last name comes out with x
    // straight after the accented e.
    for (char ch : face)
      if (ch != ';' && ch != '{' && ch != '}') expected += ch;
    EXPECT_EQ(back.Paragraphs[0].Runs[0].Face, expected);
  }
  const TRichContent other = ReadRtf(
      "{\\rtf1{\\fonttbl{\\f0 Kerfline \\'e9t\\'e9;}{\\f1\\uc2 Caf\\u233\\'3f\\'3f Sans;}}"
      "\\f0 a\\f1 b\\par}");
  ASSERT_EQ(other.Paragraphs[0].Runs.size(), 2u);
  EXPECT_EQ(other.Paragraphs[0].Runs[0].Face, "Kerfline \u00e9t\u00e9");
  EXPECT_EQ(other.Paragraphs[0].Runs[1].Face, "Caf\u00e9 Sans");
}

}  // namespace
