// Names lists: reading typed text and files, the report of what is not drawn,
// and the packed layout's promises (whole names, half an inch apart, inside
// the text rectangle, in the list's order).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "NameLists.h"
#include "PatternNames.h"
#include "PatternShapes.h"
#include "SysBase.h"

using namespace Pattern;

namespace {

// Order and repeats are kept, so comparing the result with a list checks both.
std::vector<std::string> NamesOf(const TNamesList& List) {
  std::vector<std::string> names;
  for (const TNameEntry& e : List.Names) names.push_back(e.Name);
  return names;
}

// Builds a list as if each name had been typed on a line of its own, without ParseNames: no
// heading is looked for and Notes stays empty.
TNamesList ListOf(const std::vector<std::string>& Names) {
  TNamesList list;
  for (size_t i = 0; i < Names.size(); ++i)
    list.Names.push_back({Names[i], static_cast<int>(i + 1)});
  return list;
}

TNamesSettings Packed(double Size = 75) {
  TNamesSettings s;
  s.Spec.Face = "Kerfline";
  s.Spec.Size = Size;
  s.Mode = nmPacked;
  return s;
}

}  // namespace

TEST(NamesReading, TextAndCsvGiveTheFirstColumnWithoutTheHeading) {
  // Csv picks the reading: false takes the whole line as the name, true takes the first field of a
  // row that may span several lines.
  struct Case {
    const char* What;
    std::string Text;
    bool Csv;
    std::vector<std::string> Names;
  };
  // The same text reads differently by Csv: "Name;Class" is known as a heading even as plain text,
  // yet the line after it stays whole as "ADAM;1". In a row, a comma inside quotes does not choose
  // the separator, so "Smith, ADAM" followed by ;4 splits at the semicolon. A doubled quote stands
  // for one quote, and CR LF inside quotes comes out as a single line feed.
  const std::vector<Case> cases = {
      {"lines, CR LF, spaces trimmed", "ADAM\r\n  EVE \r\nLEO", false, {"ADAM", "EVE", "LEO"}},
      {"a heading line", "First name\nADAM\nEVE\n", false, {"ADAM", "EVE"}},
      {"commas, a heading", "Name,Age\nADAM,4\nEVE,5\n", true, {"ADAM", "EVE"}},
      {"semicolons", "ADAM;4\nEVE;5", true, {"ADAM", "EVE"}},
      {"tabs", "ADAM\t4\nEVE\t5", true, {"ADAM", "EVE"}},
      {"quoted fields", "\"Smith, ADAM\",4\n\"LE\"\"O\",5", true, {"Smith, ADAM", "LE\"O"}},
      {"the separator is the first row's outside quotes", "\"Smith, ADAM\";4\nEVE;5", true,
       {"Smith, ADAM", "EVE"}},
      {"a line break inside quotes", "\"ANNE\r\nMARIE\",4\r\nEVE,5", true, {"ANNE\nMARIE", "EVE"}},
      {"spaces round a quoted field", " \"ADAM\" ,4\nEVE, \"5\"", true, {"ADAM", "EVE"}},
      {"only a heading word is a heading", "#,x\nADAM,1", true, {"#", "ADAM"}},
      {"a name that begins as a heading", "NAMEER\nADAM", false, {"NAMEER", "ADAM"}},
      {"Names, any case", "  nAMES \nADAM", false, {"ADAM"}},
      {"a quoted heading", "\"First Name\",\"Class\"\nADAM,1", true, {"ADAM"}},
      {"a spreadsheet's heading saved as text", "Name;Class\nADAM;1", false, {"ADAM;1"}},
      {"a heading only first", "ADAM\nName", false, {"ADAM", "Name"}},
      {"a first row that is a name stays", "ADAM,4\nEVE,5", true, {"ADAM", "EVE"}},
  };
  // What is printed on failure, since all the cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(NamesOf(ParseNames(c.Text, c.Csv)), c.Names) << c.What;
}

// What a line is and where it was: the file's own line numbers, whatever
// came between (blank lines, a heading, line breaks in quotes, CR LF or CR).
TEST(NamesReading, NamesAndNotesCarryTheLinesTheyCameFrom) {
  struct Case {
    const char* What;
    std::string Text;
    bool Csv;
    std::vector<std::pair<std::string, int>> Names;
    std::vector<std::string> Report;  // the notes as a report gives them
  };
  const std::vector<Case> cases = {
      {"a heading, blank lines, a name like a heading",
       "Name,Class\n\nNAMEER\n\n\xC5\x81UKASZ\nADAM\n", true,
       {{"NAMEER", 3}, {"\xC5\x81UKASZ", 5}, {"ADAM", 6}},
       {"line 1: heading, left out", "line 2: blank line, left out",
        "line 4: blank line, left out"}},
      {"line breaks in quotes, CR LF and CR", "\"A\nB\",1\r\n\"C\r\nD\",2\rEVE,3\n\n", true,
       {{"A\nB", 1}, {"C\nD", 3}, {"EVE", 5}},
       {"line 6: blank line, left out"}},
      {"a quote left open: the row, and only it, left out", "\"ADAM,12\nEVE,3\n\"LEO\",4\n", true,
       {{"EVE", 2}, {"LEO", 3}},
       {"line 1: \"ADAM,12 \u2014 a quote never closed: row left out"}},
      {"a quote in a field not in quotes", "ADAM,3\nMARIE\",3\nEVE,4", true,
       {{"ADAM", 1}, {"EVE", 3}},
       {"line 2: MARIE\",3 \u2014 a quote in a field not in quotes: row left out"}},
      {"text after a closing quote", "\"LEO\"N,1\n\"ADAM\",2\n\"EVE,3", true,
       {{"ADAM", 2}},
       {"line 1: \"LEO\"N,1 \u2014 text after a closing quote: row left out",
        "line 3: \"EVE,3 \u2014 a quote never closed: row left out"}},
      {"a line longer than a name", "ADAM\n" + std::string(5000, 'B') + "\nEVE", false,
       {{"ADAM", 1}, {"EVE", 3}},
       {"line 2: " + std::string(40, 'B') + "\u2026 \u2014 5000 characters: longer than a name (100 "
        "at most)"}},
  };
  for (const Case& c : cases) {
    const TNamesList list = ParseNames(c.Text, c.Csv);
    std::vector<std::pair<std::string, int>> names;
    for (const TNameEntry& e : list.Names) names.emplace_back(e.Name, e.Line);
    EXPECT_EQ(names, c.Names) << c.What;
    std::vector<std::string> report;
    // Notes are compared as report lines, so a change in the wording of ReportLine fails here too.
    for (const TNameNote& n : list.Notes) report.push_back(ReportLine(n));
    EXPECT_EQ(report, c.Report) << c.What;
  }
  // A line too long is a name that cannot be drawn, counted as such.
  TNamesLayout layout;
  // 101 letters is one more than a name may have. The layout has no shapes and was never laid out,
  // so the count of 1 comes from the note alone.
  layout.Notes = ParseNames(std::string(101, 'A'), false).Notes;
  EXPECT_EQ(layout.Undrawn(), 1);
}

// Names with what the list must never put on a terminal or into a message
// as it is: every such character written out, in one way, and a NUL never
// ends what is said.
TEST(NamesReading, OutsideBytesAreWrittenOut) {
  // Some literals are split because a hex escape takes every hex digit after it: \x07 followed
  // directly by EVE would swallow the E. The text with a NUL needs its length given, or it would
  // end at the A.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b[2J\x1b]0;title\x07" "EVE", "\\x1b[2J\\x1b]0;title\\x07EVE"},
      {std::string("A\0B", 3), "A\\x00B"},
      {"\xC2\x85\xC2\x9B" "31m", "\\x85\\x9b31m"},             // C1: NEL, CSI
      {"\xE2\x80\xAE" "MADA\xE2\x80\xA8", "\\u202eMADA\\u2028"},  // right-to-left override, line separator
      {"JOS\xC9 \xFF", "JOS\\xc9 \\xff"},                         // bytes that are no UTF-8
      {"\xC5\x81UKASZ \\x1b tab\there\r\n", "\xC5\x81UKASZ \\x1b tab\\x09here\\x0d\\x0a"},
  };
  for (const auto& [raw, shown] : cases) {
    EXPECT_EQ(Printable(raw), shown) << shown;
    // A backslash already in the text is left as it is, which is what lets text that was written
    // out pass through a second time unchanged.
    EXPECT_EQ(Printable(shown), shown) << "written out once only: " << shown;
  }
  // A note's line, and the message of a file that cannot be read.
  const TNamesList list = ParseNames(std::string("ADAM\n\"\x1b[31m\"\0,x\n", 16), true);
  ASSERT_EQ(list.Notes.size(), 1u);
  EXPECT_EQ(ReportLine(list.Notes[0]),
            "line 2: \"\\x1b[31m\"\\x00,x \u2014 text after a closing quote: row left out");
  try {
    ReadNamesFile("/nonexistent/\x1b[2J\x07list.txt");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The path is looked for in its written-out form: the escape and the bell must not reach the
    // message raw.
    EXPECT_NE(e.Message().find("/nonexistent/\\x1b[2J\\x07list.txt"), std::string::npos)
        << e.Message();
  }
}

namespace {

// An ASSERT here leaves this helper and not the test that called it, so after a failed write the
// test goes on with whatever is on the disk. ASSERT also requires the helper to return void.
void WriteFile(const QString& Path, const std::string& Bytes) {
  // Opened without QIODevice::Text, so the bytes go out as given and the line endings under test
  // are not translated.
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(Bytes.data(), static_cast<qint64>(Bytes.size())),
            static_cast<qint64>(Bytes.size()));
}

// Text as UTF-16 or UTF-32 bytes, with or without the byte-order mark.
std::string Utf16(const std::string& Text, bool Big, bool Mark) {
  std::u16string units = QString::fromStdString(Text).toStdU16String();
  // The mark goes in as a code unit before the split into bytes, so it takes the same byte order
  // as the text: FF FE when little-endian, FE FF when big-endian.
  if (Mark) units.insert(units.begin(), u'\uFEFF');
  std::string bytes;
  for (const char16_t u : units) {
    // Shifting gives the high and low byte whatever the byte order of the machine running the
    // test.
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    // The braces make a string of two characters; a NUL among them is kept, as the high byte of a
    // plain letter is.
    bytes += Big ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}
std::string Utf32(const std::string& Text, bool Big) {
  // The mark is put in front without a choice, unlike in Utf16: both UTF-32 files are to be
  // refused even when marked.
  std::u32string chars = U"\uFEFF" + QString::fromStdString(Text).toStdU32String();
  std::string bytes;
  // Big-endian sends the top byte first, shifting by 24, 16, 8, 0; little-endian shifts by 0, 8,
  // 16, 24. The letter A becomes 00 00 00 41 or 41 00 00 00, the cast keeping the low eight bits.
  for (const char32_t c : chars)
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(c >> (8 * (Big ? 3 - k : k)));
  return bytes;
}

}  // namespace

TEST(NamesReading, EachEncodingByItsMarkOrRefusedInOneLine) {
  QTemporaryDir dir;
  // Four lines: a heading, a name, a blank line and a name. The second name's line number, 4, thus
  // shows that lines are counted alike in each encoding.
  const std::string text = "Name\nZo\xC3\xAB\n\nJOS\xC3\x89\n";
  // The Latin-1 file has no mark, and its byte EB followed by a line feed is not valid UTF-8; it
  // must be read one byte to a character. Whatever the file held, the names come out as UTF-8.
  const std::vector<std::pair<const char*, std::string>> read = {
      {"utf8.csv", text},
      {"utf8-mark.csv", "\xEF\xBB\xBF" + text},
      {"latin1.csv", "Name\nZo\xEB\n\nJOS\xC9\n"},
      {"utf16le.txt", Utf16(text, false, true)},
      {"utf16be.txt", Utf16(text, true, true)},
  };
  for (const auto& [file, bytes] : read) {
    const QString path = dir.filePath(file);
    WriteFile(path, bytes);
    const TNamesList list = ReadNamesFile(path.toStdString());
    // The count is asserted because the lines below index into the list; going on with a shorter
    // one would read past its end.
    ASSERT_EQ(list.Names.size(), 2u) << file;
    EXPECT_EQ(list.Names[0].Name, "Zo\xC3\xAB") << file;
    EXPECT_EQ(list.Names[1].Name, "JOS\xC3\x89") << file;
    EXPECT_EQ(list.Names[1].Line, 4) << file;
    ASSERT_EQ(list.Notes.size(), 2u) << file;
    EXPECT_EQ(ReportLine(list.Notes[1]), "line 3: blank line, left out") << file;
  }
  // The little-endian UTF-32 mark, FF FE 00 00, begins with the UTF-16 one, so the first two bytes
  // do not settle the encoding. The odd file has one byte left over after its last pair. The last
  // file's mark promises UTF-8, so its bad byte FF is an error there and not a reason to fall back
  // to Latin-1.
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"utf16le-nomark.txt", Utf16(text, false, false)},
      {"utf16be-nomark.txt", Utf16(text, true, false)},
      {"utf32le.txt", Utf32(text, false)},
      {"utf32be.txt", Utf32(text, true)},
      {"utf16-odd.txt", Utf16(text, false, true) + "A"},
      {"utf8-mark-broken.txt", "\xEF\xBB\xBF" "ADAM\n\xFF\n"},
  };
  for (const auto& [file, bytes] : refused) {
    const QString path = dir.filePath(file);
    WriteFile(path, bytes);
    try {
      const TNamesList list = ReadNamesFile(path.toStdString());
      ADD_FAILURE() << file << " read as " << list.Names.size() << " names";
    } catch (const Exception& e) {
      const std::string m = e.Message();
      // rfind with position 0 can match only at the start, so this checks how the message begins.
      EXPECT_EQ(m.rfind("Could not read " + path.toStdString() + ": the list ", 0), 0u) << m;
      EXPECT_TRUE(m.find("UTF") != std::string::npos) << m;
      // Printable writes out line feeds as well, so a message it leaves unchanged is a single
      // line.
      EXPECT_EQ(Printable(m), m) << "one printable line: " << file;
    }
  }
  // A stray NUL in a name is that name's fault, not the list's.
  WriteFile(dir.filePath("nul.txt"), std::string("ADAM\nE\0VE\nLEO\n", 14));
  // Unlike UTF-16 without its mark, which is also full of NULs, this file is read: one NUL does
  // not make the list another encoding, and it stays in the name.
  const TNamesList list = ReadNamesFile(dir.filePath("nul.txt").toStdString());
  ASSERT_EQ(list.Names.size(), 3u);
  EXPECT_EQ(list.Names[1].Name, std::string("E\0VE", 4));
  EXPECT_THROW(ReadNamesFile(dir.filePath("missing.txt").toStdString()), Exception);
  // A folder in place of a file must throw too, not read as an empty list.
  EXPECT_THROW(ReadNamesFile(dir.path().toStdString()), Exception);
}

// A list is read up to 10 MB and 100,000 names, never further: a device
// without end, a file too large, too many names or lines are refused, and
// what is just within is read.
TEST(NamesReading, ListsAreReadUpToTheirLimits) {
  QTemporaryDir dir;
  // The whole message is compared, path and reason, so a file refused for another reason than the
  // one meant fails.
  auto refused = [](const std::string& File, const std::string& Why) {
    try {
      ReadNamesFile(File);
      ADD_FAILURE() << File << " was read";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Could not read " + File + ": " + Why);
    }
  };
  // This device never reaches an end, so the limit has to be applied while reading; a reader that
  // first took in everything would not return.
  refused("/dev/zero", "the list is larger than 10 MB");
  const std::string atLimit = dir.filePath("10mb.txt").toStdString();
  // The first line takes 5 bytes with its line feed, so the file is exactly MaxListBytes long and
  // must be read, though its second line is far too long for a name.
  WriteFile(QString::fromStdString(atLimit), "ADAM\n" + std::string(MaxListBytes - 5, 'A'));
  const TNamesList list = ReadNamesFile(atLimit);
  ASSERT_EQ(list.Names.size(), 1u);
  ASSERT_EQ(list.Notes.size(), 1u);
  EXPECT_EQ(list.Notes[0].Line, 2);
  EXPECT_TRUE(list.Notes[0].Undrawable);
  // A quote of 40 letters with a three-byte ellipsis is 43 bytes, which 50 leaves room for; the
  // megabytes of the line would not pass.
  EXPECT_LE(list.Notes[0].Text.size(), 50u) << "the line is quoted short, not kept whole";
  const std::string over = dir.filePath("over.txt").toStdString();
  WriteFile(QString::fromStdString(over), std::string(MaxListBytes + 1, 'A'));
  refused(over, "the list is larger than 10 MB");

  std::string names;
  for (int i = 0; i < MaxListNames; ++i) names += "A\n";
  // The heading and the blank line do not count as names: with them in front, a list of exactly
  // MaxListNames is still read whole.
  EXPECT_EQ(ParseNames("Name\n\n" + names, false).Names.size(), static_cast<size_t>(MaxListNames));
  const std::string many = dir.filePath("many.txt").toStdString();
  // One name more than allowed. At two bytes a name the file is far below the size limit, so it is
  // the count that refuses it.
  WriteFile(QString::fromStdString(many), names + "ONE MORE\n");
  refused(many, "the list is larger than 100,000 names");
  const std::string blank = dir.filePath("blank.txt").toStdString();
  // Nothing but blank lines, one too many: no names and few bytes, so neither of the other limits
  // could stop it.
  WriteFile(QString::fromStdString(blank), std::string(MaxListLines + 1, '\n'));
  refused(blank, "the list is longer than 200,000 lines");
  // ParseNames keeps the size limit itself, so typed text is held to it as well as files.
  EXPECT_THROW(ParseNames(std::string(MaxListBytes + 1, 'A'), false), Exception);

  // Stopped: false and nothing read.
  TNamesList stopped;
  int calls = 0;
  // The callback lets the first call pass and stops at the second. The file holds one name too
  // many and would throw if read on, so the stop has to take effect before that limit is met, and
  // it shows as false, not as an exception.
  EXPECT_FALSE(ReadNamesFile(many, stopped, [&](int, int) { return ++calls < 2; }));
  EXPECT_TRUE(stopped.Names.empty());
}

// Adds nothing to the base fixture but a suite name of its own for the tests below.
class NamesLayoutTest : public TPatternShapes {};

TEST_F(NamesLayoutTest, TheReportNamesEachLineLeftOutAndWhy) {
  const std::string longLine(1000, 'A');
  const TNamesList list =
      ParseNames("ADAM\n\nEVE\nADAM\n" + longLine + "\n\xC5\x81UKASZ\nLEO\n", false);
  TNamesLayout layout;
  ASSERT_TRUE(LayOutNames(list, Packed(), TSheetFrame{}, layout));
  std::vector<std::string> drawn;
  for (const TPatternShape& s : layout.Shapes) drawn.push_back(s.Spec().Text);
  EXPECT_EQ(drawn, (std::vector<std::string>{"ADAM", "EVE", "ADAM", "LEO"}));
  EXPECT_EQ(layout.Lines, (std::vector<int>{1, 3, 4, 7}));
  // The two are the line of 1000 letters, noted in reading, and the name whose first letter the
  // face lacks, found in layout. The blank line and the repeated ADAM have notes but do not count
  // as undrawn.
  EXPECT_EQ(layout.Undrawn(), 2);
  const std::string report = NamesReport(layout);
  for (const char* line :
       {"line 2: blank line", "line 4: ADAM \u2014 also line 1: drawn again", "line 5: AAAA",
        "1000 characters", "line 6: \xC5\x81UKASZ \u2014 the face",
        "no \u201c\xC5\x81\u201d (U+0141)"})
    EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
  // LEO is drawn and not a repeat, so its line must not be mentioned at all.
  EXPECT_EQ(report.find("line 7"), std::string::npos) << report;
}

TEST_F(NamesLayoutTest, PackedNamesAreWholeApartInsideTheSheetAndInOrder) {
  std::vector<std::string> names = MaleNames();
  // begin and end come from two calls, so FemaleNames has to return a reference to one container,
  // not a fresh copy each time.
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  names.push_back("BARTHOLOMEW BARTHOLOMEW");  // longer than a sheet at this size
  for (const double size : {75.0, 150.0}) {
    TNamesLayout layout;
    const TSheetFrame f;
    ASSERT_TRUE(LayOutNames(ListOf(names), Packed(size), f, layout));
    // One shape a name, so an index into Shapes is also the place in the list; the order checks
    // below rest on this.
    ASSERT_EQ(layout.Shapes.size(), names.size());
    std::vector<int> order;
    for (const TNamesSheet& sheet : layout.Sheets) {
      std::vector<TExtent> inks;
      for (const TNamePlace& p : sheet.Places) {
        const TExtent& ink = layout.Shapes[p.Shape].Ink();
        // Ink is measured from the shape's own origin, which the place puts at X, Y. With X 500
        // and an ink from -20 to 900, the name covers 480 to 1400 on the sheet.
        const TExtent at{p.X + ink.Left, p.Y + ink.Top, p.X + ink.Right, p.Y + ink.Bottom};
        EXPECT_GE(at.Left, f.TextLeft + InkPad);
        EXPECT_GE(at.Top, f.TextTop + InkPad);
        EXPECT_LE(at.Right, f.TextRight - InkPad);
        EXPECT_LE(at.Bottom, f.TextBottom - InkPad);
        // Two names are far enough apart when the gap is kept on one axis; they may overlap on the
        // other, as neighbours in a row do. The 1e-6 allows for rounding in the sums.
        for (const TExtent& other : inks) {
          const bool apart =
              at.Left >= other.Right + NameGap - 1e-6 || other.Left >= at.Right + NameGap - 1e-6 ||
              at.Top >= other.Bottom + NameGap - 1e-6 || other.Top >= at.Bottom + NameGap - 1e-6;
          EXPECT_TRUE(apart) << layout.Shapes[p.Shape].Spec().Text << " at " << size << " pt";
        }
        // Added after the loop, so a name is never compared with itself and each pair on a sheet
        // is checked once.
        inks.push_back(at);
        order.push_back(p.Shape);
      }
      // A sheet belonging to one large name carries that name's index in Shape; a negative value
      // means there is none.
      if (sheet.Shape >= 0) order.push_back(sheet.Shape);
    }
    // A large name adds its index once for each of its sheets, so 7, 7, 7 becomes 7. Just
    // neighbours are merged: a name that turned up again further on would stay and fail the
    // comparison.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    // The names that fit in the list's order, then those larger than a sheet.
    std::vector<int> expected, large;
    // Works out apart from the layout which names fit: the ink must go into the text rectangle
    // less InkPad on both sides. Each group keeps the list's order.
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      const TExtent& ink = layout.Shapes[i].Ink();
      const bool fits =
          ink.Width() <= f.TextWidth() - 2 * InkPad && ink.Height() <= f.TextHeight() - 2 * InkPad;
      (fits ? expected : large).push_back(i);
    }
    EXPECT_GE(large.size(), 1u);
    expected.insert(expected.end(), large.begin(), large.end());
    EXPECT_EQ(order, expected) << "every name once, in the list's order, at " << size << " pt";
    // The long name has joined sheets of its own, after the packed ones.
    const TNamesSheet& last = layout.Sheets.back();
    // The long name was added last and is too large, so it ends the second group and the last
    // sheet must be one of its own.
    EXPECT_EQ(last.Shape, static_cast<int>(names.size()) - 1);
    EXPECT_GT(last.Plan.Count(), 1);
    // Packing fills sheets: far fewer than one a name.
    if (size == 75) {
      // Checked at the smaller size alone, since names twice as large fill more sheets. The long
      // name's joined sheets are in the count too.
      EXPECT_LT(static_cast<int>(layout.Sheets.size()), static_cast<int>(names.size()) / 5);
    }
  }
}

TEST_F(NamesLayoutTest, OnePerSheetSetAndTheSameLength) {
  TNamesSettings settings = Packed();
  settings.Mode = nmPerName;
  settings.Length = 20000;  // 200 mm
  settings.Wings = true;
  TNamesLayout layout;
  ASSERT_TRUE(LayOutNames(ListOf({"AL", "BARTHOLOMEW", "EVE"}), settings, TSheetFrame{}, layout));
  ASSERT_EQ(layout.Shapes.size(), 3u);
  EXPECT_EQ(layout.Sheets.size(), 3u);
  for (const TPatternShape& s : layout.Shapes) {
    // Names of 2 and 11 letters must both come to 200 mm, within 0.2 mm, so Length decides the
    // size here.
    EXPECT_NEAR(s.Ink().Width(), 20000, 20) << s.Spec().Text;
    // With Wings set, the shape's text is no longer the bare name: it starts with a full stop and
    // ends with a slash.
    EXPECT_EQ(s.Spec().Text.front(), '.');
    EXPECT_EQ(s.Spec().Text.back(), '/');
  }
  // Stopping: nothing is claimed done.
  EXPECT_FALSE(
      LayOutNames(ListOf({"AL"}), settings, TSheetFrame{}, layout, [](int, int) { return false; }));
}

// A name on sheets of its own says on each how it joins, numbered as the
// list's sheets are.
TEST_F(NamesLayoutTest, ANamesOwnSheetsSayHowTheyJoin) {
  TNamesSettings settings = Packed();
  settings.Mode = nmPerName;
  settings.Length = 60000;  // 600 mm: several sheets each, in one row
  TNamesLayout layout;
  ASSERT_TRUE(LayOutNames(ListOf({"BARTHOLOMEW", "WILHELMINA"}), settings, TSheetFrame{}, layout));
  // The sheets of the first name, index 0. As they come first, this count is also the index of
  // WILHELMINA's first sheet.
  const int first = static_cast<int>(std::count_if(layout.Sheets.begin(), layout.Sheets.end(),
                                                   [](const TNamesSheet& S) { return S.Shape == 0; }));
  const int total = static_cast<int>(layout.Sheets.size());
  ASSERT_GE(first, 2);
  // Without a second sheet for WILHELMINA, the index first + 1 used below would lie past the end.
  ASSERT_GE(total - first, 2);
  // WILHELMINA's second sheet lies over its first, the list's sheet first + 1.
  const std::vector<std::string> label = NamesSheetLabel(layout, first + 1);
  const std::string self = std::to_string(first + 2);
  ASSERT_EQ(label.size(), 2u);
  EXPECT_EQ(label[0], "Sheet " + self + " of " + std::to_string(total) + " \u2014 lay it over sheet " +
                          std::to_string(first + 1) + ", crosses on crosses; trim sheet " + self +
                          " on the dashed line");
  EXPECT_EQ(label[1].rfind("WILHELMINA (2 of " + std::to_string(total - first) + "), ", 0), 0u) << label[1];
  // Its first sheet has the next over it and is not trimmed.
  const std::string one = NamesSheetLabel(layout, first)[0];
  EXPECT_EQ(one, "Sheet " + std::to_string(first + 1) + " of " + std::to_string(total) + " \u2014 lay sheet " +
                     self + " over it, crosses on crosses; sheet " + std::to_string(first + 1) +
                     " is not trimmed");
}

TEST_F(NamesLayoutTest, DrawingsOnePerNameOrInRowsAndNothingHalfWritten) {
  QTemporaryDir dir;
  TNamesLayout layout;
  ASSERT_TRUE(LayOutNames(ListOf({"ADAM", "EVE", "ADAM"}), Packed(), TSheetFrame{}, layout));
  const std::string each = dir.filePath("kid-{name}.svg").toStdString();
  // The placeholder in the path asks for a file for each shape; the second ADAM gets -2 so that it
  // does not overwrite the first.
  const std::vector<std::string> written = ExportNames(layout, each, ekSvg, {});
  EXPECT_EQ(written, (std::vector<std::string>{dir.filePath("kid-ADAM.svg").toStdString(),
                                               dir.filePath("kid-EVE.svg").toStdString(),
                                               dir.filePath("kid-ADAM-2.svg").toStdString()}));
  for (const std::string& f : written) EXPECT_TRUE(QFile::exists(QString::fromStdString(f))) << f;
  // All in one file: as wide as the text rectangle's rows allow, both names in it.
  const std::string one = dir.filePath("all.dxf").toStdString();
  // Without the placeholder the three shapes go into a single file.
  ASSERT_EQ(ExportNames(layout, one, ekDxf, {}).size(), 1u);
  EXPECT_GT(QFile(QString::fromStdString(one)).size(), 0);
  // Stopped half way: no file at all, no temporary left behind.
  const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  int calls = 0;
  EXPECT_TRUE(
      ExportNames(layout, dir.filePath("x-{name}.svg").toStdString(), ekSvg, {}, [&](int, int) {
        return ++calls < 2;
      }).empty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
  // A folder that does not exist: the reason, and nothing written.
  EXPECT_THROW(ExportNames(layout, dir.filePath("none/{name}.svg").toStdString(), ekSvg, {}),
               Exception);
}

// Shapes for the names as given, whatever the face can draw: the files'
// names depend on the names alone.
TNamesLayout ShapesOf(const std::vector<std::string>& Names) {
  TNamesLayout layout;
  for (const std::string& n : Names) {
    // The text is set straight into the spec, past the checks of LayOutNames, so names such as
    // "./" can be tried. Sheets, Lines and Notes stay empty.
    TPatternSpec spec = Packed().Spec;
    spec.Text = n;
    layout.Shapes.emplace_back(spec);
  }
  return layout;
}

TEST_F(NamesLayoutTest, EachNamesFileIsItsOwnInAnyCaseAndNoNameLoops) {
  QTemporaryDir dir;
  const QString d = dir.path() + "/";
  const struct {
    const char* What;
    std::vector<std::string> Names;
    const char* There;  // a file in the folder before the export, or none
    std::vector<std::string> Files;
  } cases[] = {
      {"a number is another name's file", {"ADAM", "ADAM", "ADAM-2"}, nullptr, {"ADAM", "ADAM-3", "ADAM-2"}},
      {"a number is a file already there", {"EVE", "EVE"}, "k-eve-2.svg", {"EVE", "EVE-3"}},
      {"names that differ only by case", {"Leo", "LEO", "leo"}, nullptr, {"Leo", "LEO-2", "leo-3"}},
      {"names that make the same file name", {"MARY ANN", "MARY_ANN"}, nullptr, {"MARY_ANN", "MARY_ANN-2"}},
      {"names that make no file name", {"/", "./", "name-1"}, nullptr, {"name-2", "name-3", "name-1"}},
      {"a name that is the placeholder", {"{name}", "{na.me}"}, nullptr, {"{name}", "{name}-2"}},
  };
  // The cases share one folder and nothing is removed between them, so k-eve-2.svg stays there for
  // the later cases and for the export at the end.
  for (const auto& c : cases) {
    if (c.There) {
      // Closed at the end of this block, so the file is on disk before NameFiles looks.
      QFile f(d + c.There);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("not this run's");
    }
    std::vector<std::string> expected;
    for (const std::string& f : c.Files) expected.push_back((d + "k-" + QString::fromStdString(f) + ".svg").toStdString());
    EXPECT_EQ(NameFiles(ShapesOf(c.Names), (d + "k-{name}.svg").toStdString()), expected) << c.What;
  }
  // Put in once, wherever FILE holds the placeholder.
  EXPECT_EQ(NameFile("{name}/{name}.dxf", "{name}"), "{name}/{name}.dxf");
  // Dots and slashes are taken out of the name, not out of the path, so the name cannot choose
  // another folder.
  EXPECT_EQ(NameFile("a/{name}-{name}.svg", ".LEO/"), "a/LEO-LEO.svg");
  // Nothing is left of the name, and the empty result says so, rather than giving a file called
  // ".svg".
  EXPECT_EQ(NameFile("{name}.svg", "./."), "");

  // Written: each file holds its own name, and the file already there is left alone.
  TNamesLayout layout;
  // The second EVE becomes -3, as k-eve-2.svg is still in the folder. The last name differs from
  // ADAM by case alone and finds -2 taken by ADAM-2, so it becomes -3 as well.
  ASSERT_TRUE(LayOutNames(ListOf({"EVE", "EVE", "ADAM", "ADAM-2", "adam"}), Packed(), TSheetFrame{}, layout));
  const std::vector<std::string> written = ExportNames(layout, (d + "k-{name}.svg").toStdString(), ekSvg, {});
  const std::vector<std::pair<const char*, const char*>> held = {
      {"k-EVE.svg", "EVE"}, {"k-EVE-3.svg", "EVE"}, {"k-ADAM.svg", "ADAM"}, {"k-ADAM-2.svg", "ADAM-2"}, {"k-adam-3.svg", "adam"}};
  ASSERT_EQ(written.size(), held.size());
  for (size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(written[i], (d + held[i].first).toStdString());
    QFile f(d + held[i].first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << held[i].first;
    // The title holds the name as listed, without the number added to the file's name, which shows
    // that each shape went to its own file.
    EXPECT_TRUE(f.readAll().contains("<title>" + QByteArray(held[i].second) + "</title>")) << held[i].first;
  }
  QFile there(d + "k-eve-2.svg");
  ASSERT_TRUE(there.open(QIODevice::ReadOnly));
  EXPECT_EQ(there.readAll(), "not this run's");
}
