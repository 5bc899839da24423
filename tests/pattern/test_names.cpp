// Names lists: reading typed text and files, the report of what is not drawn,
// and the packed layout's promises (whole names, half an inch apart, inside
// the text rectangle, in the list's order).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "NameLists.h"
#include "PatternNames.h"
#include "PatternShapes.h"
#include "SysBase.h"

using namespace Pattern;

namespace {

std::vector<std::string> NamesOf(const TNamesList& List) {
  std::vector<std::string> names;
  for (const TNameEntry& e : List.Names) names.push_back(e.Name);
  return names;
}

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
  struct Case {
    const char* What;
    std::string Text;
    bool Csv;
    std::vector<std::string> Names;
  };
  const std::vector<Case> cases = {
      {"lines, CR LF, spaces trimmed", "ADAM\r\n  EVE \r\nLEO", false, {"ADAM", "EVE", "LEO"}},
      {"a heading line", "First name\nADAM\nEVE\n", false, {"ADAM", "EVE"}},
      {"commas, a heading", "Name,Age\nADAM,4\nEVE,5\n", true, {"ADAM", "EVE"}},
      {"semicolons", "ADAM;4\nEVE;5", true, {"ADAM", "EVE"}},
      {"tabs", "ADAM\t4\nEVE\t5", true, {"ADAM", "EVE"}},
      {"quoted fields", "\"Smith, ADAM\",4\n\"LE\"\"O\",5", true, {"Smith, ADAM", "LE\"O"}},
      {"a numbered heading is no name", "#,x\nADAM,1", true, {"ADAM"}},
      {"a first row that is a name stays", "ADAM,4\nEVE,5", true, {"ADAM", "EVE"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesOf(ParseNames(c.Text, c.Csv)), c.Names) << c.What;
}

TEST(NamesReading, Utf8AndLatin1FilesReadAlike) {
  QTemporaryDir dir;
  const std::string utf8 = "\xEF\xBB\xBFName\nZo\xC3\xAB\nJOS\xC3\x89\n";  // with a byte-order mark
  const std::string latin1 = "Name\nZo\xEB\nJOS\xC9\n";
  for (const auto& [file, bytes] : {std::pair{"utf8.csv", utf8}, {"latin1.csv", latin1}}) {
    const QString path = dir.filePath(file);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    f.close();
    const TNamesList list = ReadNamesFile(path.toStdString());
    ASSERT_EQ(list.Names.size(), 2u) << file;
    EXPECT_EQ(list.Names[0].Name, "Zo\xC3\xAB") << file;
    EXPECT_EQ(list.Names[1].Name, "JOS\xC3\x89") << file;
  }
  EXPECT_THROW(ReadNamesFile(dir.filePath("missing.txt").toStdString()), Exception);
}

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
  EXPECT_EQ(layout.Undrawn(), 2);
  const std::string report = NamesReport(layout);
  for (const char* line :
       {"line 2: blank line", "line 4: ADAM \u2014 also line 1: drawn again", "line 5: AAAA",
        "1000 characters", "line 6: \xC5\x81UKASZ \u2014 the face",
        "no \u201c\xC5\x81\u201d (U+0141)"})
    EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
  EXPECT_EQ(report.find("line 7"), std::string::npos) << report;
}

TEST_F(NamesLayoutTest, PackedNamesAreWholeApartInsideTheSheetAndInOrder) {
  std::vector<std::string> names = MaleNames();
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  names.push_back("BARTHOLOMEW BARTHOLOMEW");  // longer than a sheet at this size
  for (const double size : {75.0, 150.0}) {
    TNamesLayout layout;
    const TSheetFrame f;
    ASSERT_TRUE(LayOutNames(ListOf(names), Packed(size), f, layout));
    ASSERT_EQ(layout.Shapes.size(), names.size());
    std::vector<int> order;
    for (const TNamesSheet& sheet : layout.Sheets) {
      std::vector<TExtent> inks;
      for (const TNamePlace& p : sheet.Places) {
        const TExtent& ink = layout.Shapes[p.Shape].Ink();
        const TExtent at{p.X + ink.Left, p.Y + ink.Top, p.X + ink.Right, p.Y + ink.Bottom};
        EXPECT_GE(at.Left, f.TextLeft + InkPad);
        EXPECT_GE(at.Top, f.TextTop + InkPad);
        EXPECT_LE(at.Right, f.TextRight - InkPad);
        EXPECT_LE(at.Bottom, f.TextBottom - InkPad);
        for (const TExtent& other : inks) {
          const bool apart =
              at.Left >= other.Right + NameGap - 1e-6 || other.Left >= at.Right + NameGap - 1e-6 ||
              at.Top >= other.Bottom + NameGap - 1e-6 || other.Top >= at.Bottom + NameGap - 1e-6;
          EXPECT_TRUE(apart) << layout.Shapes[p.Shape].Spec().Text << " at " << size << " pt";
        }
        inks.push_back(at);
        order.push_back(p.Shape);
      }
      if (sheet.Shape >= 0) order.push_back(sheet.Shape);
    }
    order.erase(std::unique(order.begin(), order.end()), order.end());
    // The names that fit in the list's order, then those larger than a sheet.
    std::vector<int> expected, large;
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
    EXPECT_EQ(last.Shape, static_cast<int>(names.size()) - 1);
    EXPECT_GT(last.Plan.Count(), 1);
    // Packing fills sheets: far fewer than one a name.
    if (size == 75) {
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
    EXPECT_NEAR(s.Ink().Width(), 20000, 20) << s.Spec().Text;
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
  const int first = static_cast<int>(std::count_if(layout.Sheets.begin(), layout.Sheets.end(),
                                                   [](const TNamesSheet& S) { return S.Shape == 0; }));
  const int total = static_cast<int>(layout.Sheets.size());
  ASSERT_GE(first, 2);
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
  const std::vector<std::string> written = ExportNames(layout, each, ekSvg, {});
  EXPECT_EQ(written, (std::vector<std::string>{dir.filePath("kid-ADAM.svg").toStdString(),
                                               dir.filePath("kid-EVE.svg").toStdString(),
                                               dir.filePath("kid-ADAM-2.svg").toStdString()}));
  for (const std::string& f : written) EXPECT_TRUE(QFile::exists(QString::fromStdString(f))) << f;
  // All in one file: as wide as the text rectangle's rows allow, both names in it.
  const std::string one = dir.filePath("all.dxf").toStdString();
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
  for (const auto& c : cases) {
    if (c.There) {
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
  EXPECT_EQ(NameFile("a/{name}-{name}.svg", ".LEO/"), "a/LEO-LEO.svg");
  EXPECT_EQ(NameFile("{name}.svg", "./."), "");

  // Written: each file holds its own name, and the file already there is left alone.
  TNamesLayout layout;
  ASSERT_TRUE(LayOutNames(ListOf({"EVE", "EVE", "ADAM", "ADAM-2", "adam"}), Packed(), TSheetFrame{}, layout));
  const std::vector<std::string> written = ExportNames(layout, (d + "k-{name}.svg").toStdString(), ekSvg, {});
  const std::vector<std::pair<const char*, const char*>> held = {
      {"k-EVE.svg", "EVE"}, {"k-EVE-3.svg", "EVE"}, {"k-ADAM.svg", "ADAM"}, {"k-ADAM-2.svg", "ADAM-2"}, {"k-adam-3.svg", "adam"}};
  ASSERT_EQ(written.size(), held.size());
  for (size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(written[i], (d + held[i].first).toStdString());
    QFile f(d + held[i].first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << held[i].first;
    EXPECT_TRUE(f.readAll().contains("<title>" + QByteArray(held[i].second) + "</title>")) << held[i].first;
  }
  QFile there(d + "k-eve-2.svg");
  ASSERT_TRUE(there.open(QIODevice::ReadOnly));
  EXPECT_EQ(there.readAll(), "not this run's");
}
