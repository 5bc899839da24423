// Pattern files: a saved job comes back exactly, and a file from a newer
// version or a broken one is refused with its reason.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "PatternDocument.h"
#include "SysBase.h"

namespace {

using namespace Pattern;

// Checks the text form of a pattern document by writing it, parsing it back and damaging it. One
// sample document, with a distinctive value in each field it sets, feeds the round trip in memory,
// the round trip through a file, and the refusals. The refusals start from the sample's good text
// and swap one fragment at a time, so they depend on the exact spelling the writer gives each
// member.
TPatternDocument Sample() {
  TPatternDocument d;
  TPatternSpec& p = d.Job.Pattern;
  p.Text = ".Zoë \"Ann\" \\ O'Brien/";
  p.Face = "DejaVu Serif";
  p.Style = fsBold | fsItalic;
  p.Size = 123.456789012345;  // a size Length… found: every digit must come back
  p.Color = RGB(0x12, 0xab, 0xef);
  // Cut lengths are held in hundredths of a millimetre and written in millimetres: 35 appears as
  // "blade": 0.35 and 250 as "railHeight": 2.5. The refusal cases search for those two spellings,
  // so a new value here needs the same change there.
  p.CutSafe.Bridge = 120;
  p.CutSafe.Blade = 35;
  p.CutSafe.Overlap = 40;
  p.CutSafe.Rail = 250;
  d.Job.Unit = luInches;
  d.Job.Mirror = true;
  d.SizedBy = TPatternDocument::sbLength;
  d.Length = 30480;
  return d;
}

TEST(PatternDocument, ASavedJobComesBackExactly) {
  const TPatternDocument d = Sample();
  const std::string text = PatternDocumentText(d);
  const TPatternDocument back = ParsePatternDocument(text, "x.kerfline");
  const TPatternSpec &a = d.Job.Pattern, &b = back.Job.Pattern;
  EXPECT_EQ(b.Text, a.Text);
  EXPECT_EQ(b.Face, a.Face);
  EXPECT_EQ(b.Style, a.Style);
  EXPECT_EQ(b.Size, a.Size);  // exactly: the export's bytes follow from it
  EXPECT_EQ(ColorToRGB(b.Color), ColorToRGB(a.Color));
  // The cut lengths are divided by 100 for the file and multiplied back, so these comparisons
  // allow the last few bits of rounding that the size above may not have.
  EXPECT_DOUBLE_EQ(b.CutSafe.Bridge, a.CutSafe.Bridge);
  EXPECT_DOUBLE_EQ(b.CutSafe.Blade, a.CutSafe.Blade);
  EXPECT_DOUBLE_EQ(b.CutSafe.Overlap, a.CutSafe.Overlap);
  EXPECT_DOUBLE_EQ(b.CutSafe.Rail, a.CutSafe.Rail);
  EXPECT_EQ(back.Job.Unit, luInches);
  EXPECT_TRUE(back.Job.Mirror);
  EXPECT_EQ(back.SizedBy, TPatternDocument::sbLength);
  EXPECT_DOUBLE_EQ(back.Length, 30480);
  // Written again, the same bytes: saving an opened file changes nothing.
  EXPECT_EQ(PatternDocumentText(back), text);
  // Pins the notation: two lower-case hex digits each for red, green and blue, in that order.
  EXPECT_NE(text.find("\"colour\": \"#12abef\""), std::string::npos) << text;
}

TEST(PatternDocument, AFileIsWrittenWholeAndReadBack) {
  QTemporaryDir dir;
  const std::string file = (dir.path() + "/order 17.kerfline").toStdString();
  WritePatternFile(file, Sample());
  EXPECT_EQ(ReadPatternFile(file).Job.Pattern.Text, Sample().Job.Pattern.Text);
  EXPECT_THROW(ReadPatternFile((dir.path() + "/none.kerfline").toStdString()), Exception);
  EXPECT_THROW(ReadPatternFile(dir.path().toStdString()), Exception);
  try {
    // This device never reports an end, so reading until the end would not return; the refusal has
    // to come from the kind of file, before its content is read.
    ReadPatternFile("/dev/zero");
    ADD_FAILURE() << "a device read as a pattern";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("not a regular file"), std::string::npos) << e.Message();
  }
}

TEST(PatternDocument, NewerOrBrokenFilesAreRefusedWithTheirReason) {
  const std::string good = PatternDocumentText(Sample());
  // Gives a copy of the good text with the first match of From replaced. A missing From is
  // recorded as a failure, because the unchanged text would parse and the case would test nothing.
  auto with = [&](const std::string& From, const std::string& To) {
    std::string s = good;
    const size_t at = s.find(From);
    EXPECT_NE(at, std::string::npos) << From;
    return at == std::string::npos ? s : s.replace(at, From.size(), To);
  };
  // Says is a fragment of the expected reason. The colour "#0x1234" has the right seven
  // characters, so a length check followed by a number parser that accepts a 0x prefix would let
  // it through.
  const struct {
    std::string Bytes, Says;
  } cases[] = {
      {with("\"version\": 1", "\"version\": 2"), "newer version"},
      {with("\"version\": 1", "\"version\": 1.5"), "\"version\""},
      {with("\"format\": \"kerfline-pattern\"", "\"format\": \"something\""), "not a pattern file"},
      {"", "not a pattern file"},
      {"[1, 2]", "not a pattern file"},
      {good.substr(0, good.size() / 2), "not a pattern file"},
      {with("\"size\": 123.456789012345", "\"size\": 5000"), "\"size\" is 5000"},
      {with("\"size\": 123.456789012345", "\"size\": \"big\""), "\"size\" is not a number"},
      {with("\"colour\": \"#12abef\"", "\"colour\": \"#12abeg\""), "colour"},
      {with("\"colour\": \"#12abef\"", "\"colour\": \"#0x1234\""), "colour"},
      {with("\"unit\": \"in\"", "\"unit\": \"cm\""), "unit"},
      {with("\"mirror\": true", "\"mirror\": 1"), "mirror"},
      {with("\"bold\"", "\"heavy\""), "heavy"},
      {with("\"blade\": 0.35", "\"blade\": 9"), "\"blade\" is 9"},
      {with("\"railHeight\": 2.5", "\"railHeight\": 0.1"), "railHeight"},
      {with("\"text\": ", "\"name\": "), "has no \"text\""},
      {with("O'Brien", "O\\nBrien"), "not one line"},
  };
  for (const auto& c : cases) {
    try {
      ParsePatternDocument(c.Bytes, "order.kerfline");
      ADD_FAILURE() << "read: " << c.Bytes;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
      // Besides the reason, the message must carry the name passed as second argument, so the user
      // learns which file was refused.
      EXPECT_NE(e.Message().find("order.kerfline"), std::string::npos) << e.Message();
    }
  }
  // Members this version does not know are passed over; the optional ones may be left out.
  const TPatternDocument extra = ParsePatternDocument(with("\"version\": 1", "\"version\": 1, \"laser\": {\"power\": 3}"), "x");
  EXPECT_EQ(extra.Job.Pattern.Face, "DejaVu Serif");
  const TPatternDocument least = ParsePatternDocument(
      R"({"format": "kerfline-pattern", "version": 1, "text": "LEO", "face": "Kerfline", "size": 75,
          "colour": "#000000", "unit": "mm"})",
      "x");
  // With no cut settings, mirror or sizing given, the parser must supply the default blade, no
  // mirroring and sizing by points.
  EXPECT_EQ(least.Job.Pattern.CutSafe.Blade, DefaultBlade);
  EXPECT_FALSE(least.Job.Mirror);
  EXPECT_EQ(least.SizedBy, TPatternDocument::sbPoints);
}

}  // namespace
