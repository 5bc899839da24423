#include "PatternNames.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "PatternGeometry.h"
#include "PatternLabels.h"
#include "QtBridge.h"
#include "SysBase.h"

namespace Pattern {

namespace {

QString Q(const std::string& S) {
  return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

// A line as a report quotes it: long ones cut short.
std::string Quoted(const QString& Line) {
  constexpr int Most = 40;
  return (Line.size() > Most ? Line.left(Most) + QStringLiteral("\u2026") : Line).toStdString();
}

QFont FaceFont(const TPatternSpec& Spec) {
  TFont font;
  font.SetName(Spec.Face);
  font.SetStyle(Spec.Style);
  return ToQFont(font.LogFont());
}

}  // namespace

// The name drawn as its face's text, laid out as the shape's outline is
// (no hinting, kerning, the same size), so it prints the same ink: a page of
// many names stays small and quick to write, and a PDF of the sheets can be
// searched for a name. The font is set at a large whole pixel size and
// scaled, so the size is exact.
void PaintName(QPainter& P, const TPatternShape& Shape, double X, double Y) {
  // A cut-safe pattern of another face is not that face's text: its outline.
  if (Shape.Spec().CutSafe.On) return Shape.Paint(P, X, Y);
  constexpr int Pixels = 10000;
  const double k = Shape.Spec().Size * 2540 / 72 / Pixels;  // hundredths of a millimetre a pixel
  QFont font = FaceFont(Shape.Spec());
  font.setPixelSize(Pixels);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  P.save();
  P.setRenderHint(QPainter::Antialiasing, true);
  P.translate(X, Y);
  P.scale(k, k);
  P.setFont(font);
  P.setPen(ToQColor(ColorToRGB(Shape.Spec().Color)));
  P.drawText(QPointF(0, Shape.Ascent() / k), Q(Shape.Spec().Text));
  P.restore();
}

int TNamesLayout::Undrawn() const {
  return static_cast<int>(
      std::count_if(Notes.begin(), Notes.end(), [](const TNameNote& N) { return N.Undrawable; }));
}

namespace {

std::string CodeOf(uint C) {
  return "U+" + QString::number(C, 16).toUpper().rightJustified(4, '0').toStdString();
}

// The face a pattern is drawn in, and its family's name as installed (the
// pattern may name it in another case).
struct TFace {
  QRawFont Raw;
  std::string Name;
};
TFace FaceOf(const TPatternSpec& Spec) {
  const QFont font = FaceFont(Spec);
  return {QRawFont::fromFont(font), QFontInfo(font).family().toStdString()};
}

// The first character the face lacks; spaces need no glyph.
std::string LackedIn(const QList<uint>& Chars, const TFace& Face) {
  const QRawFont& Raw = Face.Raw;
  for (const uint c : Chars) {
    if (QChar::isSpace(c)) continue;
    if (!Raw.isValid() || !Raw.supportsCharacter(c))
      return "the face " + Face.Name + " has no \u201c" +
             QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toStdString() +
             "\u201d (" + CodeOf(c) + ")";
  }
  return {};
}

std::string ProblemIn(const std::string& Name, const TFace& Face) {
  const QString text = Q(Name);
  const QList<uint> chars = text.toUcs4();
  if (std::string tooLong = LengthProblem(chars.size()); !tooLong.empty()) return tooLong;
  for (const uint c : chars)
    if (QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format)
      return "a control character (" + CodeOf(c) + ")";
  return LackedIn(chars, Face);
}

}  // namespace

std::string NameProblem(const std::string& Name, const TPatternSpec& Spec) {
  return ProblemIn(Name, FaceOf(Spec));
}

std::string LackedCharacter(const std::string& Text, const TPatternSpec& Spec) {
  const QList<uint> chars = Q(Text).toUcs4();
  // Text without a character to draw needs no face at all.
  if (std::all_of(chars.begin(), chars.end(), [](uint C) { return QChar::isSpace(C); })) return {};
  return LackedIn(chars, FaceOf(Spec));
}

bool LayOutNames(const TNamesList& List, const TNamesSettings& Settings, const TSheetFrame& Frame,
                 TNamesLayout& Layout, const TNamesProgress& Progress) {
  Layout = TNamesLayout{};
  Layout.Frame = Frame;
  Layout.Mode = Settings.Mode;
  Layout.Notes = List.Notes;
  const int total = static_cast<int>(List.Names.size());
  std::map<std::string, int> seen;  // name → first line
  const TFace face = FaceOf(Settings.Spec);
  for (int i = 0; i < total; ++i) {
    if (Progress && i % 16 == 0 && !Progress(i, total)) return false;
    const TNameEntry& entry = List.Names[i];
    const std::string text = Settings.Wings ? "." + entry.Name + "/" : entry.Name;
    TPatternSpec spec = Settings.Spec;
    spec.Text = text;
    std::string problem = ProblemIn(entry.Name, face);
    TPatternShape shape;
    if (problem.empty()) {
      shape = TPatternShape(spec);
      if (Settings.Length > 0) {
        shape = shape.Resized(SizeForLength(shape, Settings.Length));
        // A cut-safe pattern's widths do not scale with it: made anew at its size.
        if (spec.CutSafe.On) {
          spec.Size = shape.Spec().Size;
          shape = TPatternShape(spec);
        }
      }
      if (!shape.HasInk()) problem = "nothing to draw";
    }
    if (!problem.empty()) {
      Layout.Notes.push_back({entry.Line, Quoted(Q(entry.Name)), problem, true});
      continue;
    }
    const auto [it, fresh] = seen.emplace(entry.Name, entry.Line);
    if (!fresh)
      Layout.Notes.push_back({entry.Line, Quoted(Q(entry.Name)), "drawn again", false, it->second});
    Layout.Shapes.push_back(std::move(shape));
    Layout.Lines.push_back(entry.Line);
  }
  std::stable_sort(Layout.Notes.begin(), Layout.Notes.end(),
                   [](const TNameNote& A, const TNameNote& B) { return A.Line < B.Line; });

  auto ownSheets = [&](int S) {
    const TSheetPlan plan = PlanSheets(Layout.Shapes[S], Frame);
    for (int k = 0; k < plan.Count(); ++k) {
      TNamesSheet sheet;
      sheet.Shape = S;
      sheet.Plan = plan;
      sheet.Index = k;
      Layout.Sheets.push_back(std::move(sheet));
    }
  };
  const int shapes = static_cast<int>(Layout.Shapes.size());
  if (Settings.Mode == nmPerName) {
    for (int s = 0; s < shapes; ++s) ownSheets(s);
    return true;
  }
  // Rows of inks from the text rectangle's top-left corner, InkPad inside it.
  const double left = InkPad, right = Frame.TextWidth() - InkPad;
  const double top = InkPad, bottom = Frame.TextHeight() - InkPad;
  std::vector<int> large;
  double x = left, y = top, rowHeight = 0;
  TNamesSheet* sheet = nullptr;
  for (int s = 0; s < shapes; ++s) {
    const TExtent& ink = Layout.Shapes[s].Ink();
    if (ink.Width() > right - left || ink.Height() > bottom - top) {
      large.push_back(s);
      continue;
    }
    if (sheet && x > left && x + ink.Width() > right) {
      x = left;
      y += rowHeight + NameGap;
      rowHeight = 0;
    }
    if (!sheet || y + ink.Height() > bottom) {
      Layout.Sheets.emplace_back();
      sheet = &Layout.Sheets.back();
      x = left, y = top, rowHeight = 0;
    }
    sheet->Places.push_back({s, Frame.TextLeft + x - ink.Left, Frame.TextTop + y - ink.Top});
    x += ink.Width() + NameGap;
    rowHeight = std::max(rowHeight, ink.Height());
  }
  for (int s : large) ownSheets(s);
  return true;
}

std::vector<std::string> NamesSheetLabel(const TNamesLayout& Layout, int Index) {
  const TNamesSheet& sheet = Layout.Sheets.at(Index);
  std::string label = "Sheet " + std::to_string(Index + 1) + " of " +
                      std::to_string(Layout.Sheets.size()) + " \u2014 ";
  if (sheet.Shape >= 0) {
    const TPatternSpec& spec = Layout.Shapes[sheet.Shape].Spec();
    std::string name = spec.Text;
    if (sheet.Plan.Count() > 1)
      name += " (" + std::to_string(sheet.Index + 1) + " of " + std::to_string(sheet.Plan.Count()) + ")";
    name += ", " + FormatPoints(spec.Size) + " pt";
    if (sheet.Plan.Count() == 1) return {label + name};
    // The name's sheets follow one another in the list's.
    const int first = Index - sheet.Index;
    return {label + JoinWords(sheet.Plan, sheet.Index, [first](int I) { return first + I + 1; }), name};
  }
  const auto& places = sheet.Places;
  if (places.empty()) return {label};
  const TPatternSpec& first = Layout.Shapes[places.front().Shape].Spec();
  label += places.size() == 1 ? first.Text
                              : std::to_string(places.size()) + " names, " + first.Text + " to " +
                                    Layout.Shapes[places.back().Shape].Spec().Text;
  return {label};
}

std::string ShortName(const std::string& Name) {
  return Quoted(Q(Name));
}

std::string ReportLine(const TNameNote& Note, const std::string& Where) {
  std::string line = Where + " " + std::to_string(Note.Line) + ": ";
  if (!Note.Text.empty()) line += Note.Text + " \u2014 ";
  if (Note.Again > 0) line += "also " + Where + " " + std::to_string(Note.Again) + ": ";
  return Printable(line + Note.Reason);
}

std::string NamesReport(const TNamesLayout& Layout, const std::string& Where) {
  std::string report;
  for (const TNameNote& n : Layout.Notes) report += ReportLine(n, Where) + "\n";
  return report;
}

}  // namespace Pattern
