/*
 * Turns a pattern document into JSON text and back, refusing input that breaks the format's rules.
 * Loading runs from ReadPatternFile, which screens the path and caps the size, to
 * ParsePatternDocument, which checks the format name, then the version, then the members through
 * TReader. A failed check throws before the document is returned, so a caller never gets a
 * half-filled one. Widths are hundredths of a millimetre in memory and are converted at the file's
 * edge. The name tables serve both directions: changing an entry changes what is written and what
 * can still be read.
 */
#include "PatternDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>

#include "PatternFiles.h"
#include "PatternGeometry.h"
#include "PatternNamesRead.h"
#include "PatternUnits.h"
#include "SysBase.h"

namespace Pattern {

namespace {

constexpr const char* FormatName = "kerfline-pattern";
// A pattern file is a few hundred bytes: anything far larger is not one.
constexpr qint64 MaxFileBytes = 1 << 20;

const struct {
  TFontStyles Bit;
  const char* Name;
} StyleNames[] = {{fsBold, "bold"}, {fsItalic, "italic"}, {fsUnderline, "underline"}, {fsStrikeOut, "strikeout"}};

// Indexed by TSizedBy, so the order must be the enum's; the parser's loop also counts on three
// entries.
const char* SizedByNames[] = {"points", "length", "board"};

QString ColourText(TColor Colour) {
  const TColor c = ColorToRGB(Colour);
  return QString::asprintf("#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
}

// Rounded to a thousandth of a millimetre: what a width was set to, kept
// without the binary fraction's tail.
double Millimetres(double Hundredths) {
  // For example 33.3333 hundredths is 0.333333 mm, which becomes 333.333, rounds to 333 and is
  // kept as 0.333.
  return std::round(ToMillimetres(Hundredths) * 1000) / 1000;
}

// Reads the members of one document, saying which one is wrong and why.
class TReader {
 public:
  TReader(const QJsonObject& Object, std::string Shown) : FObject(Object), FShown(std::move(Shown)) {}

  [[noreturn]] void Fail(const std::string& Why) const {
    throw Exception(FShown + " is not a pattern this program can read: " + Why);
  }
  QJsonValue Member(const char* Key, bool Required = true) const {
    const QJsonValue v = FObject.value(QLatin1String(Key));
    // Only a missing member is undefined. A JSON null gets past this and is refused by the
    // caller's own type check.
    if (Required && v.isUndefined()) Fail(std::string("it has no \"") + Key + "\"");
    return v;
  }
  QString Text(const char* Key) const {
    const QJsonValue v = Member(Key);
    if (!v.isString()) Fail(std::string("\"") + Key + "\" is not text");
    return v.toString();
  }
  double Number(const char* Key, double Min, double Max, bool Required = true,
                double Default = 0) const {
    const QJsonValue v = Member(Key, Required);
    // The default is returned as it stands, without the range check below.
    if (v.isUndefined()) return Default;
    if (!v.isDouble()) Fail(std::string("\"") + Key + "\" is not a number");
    const double d = v.toDouble();
    // Both limits are allowed values. NaN compares false with either limit, so it needs the test
    // of its own.
    if (!std::isfinite(d) || d < Min || d > Max) {
      char range[96];
      std::snprintf(range, sizeof range, "\"%s\" is %g, outside %g to %g", Key, d, Min, Max);
      Fail(range);
    }
    return d;
  }
  bool Flag(const char* Key) const {
    const QJsonValue v = Member(Key, false);
    if (v.isUndefined()) return false;
    if (!v.isBool()) Fail(std::string("\"") + Key + "\" is not true or false");
    return v.toBool();
  }

 private:
  QJsonObject FObject;
  std::string FShown;
};

}  // namespace

std::string PatternDocumentText(const TPatternDocument& Document) {
  const TJobSpec& job = Document.Job;
  const TPatternSpec& p = job.Pattern;
  QJsonArray styles;
  for (const auto& s : StyleNames)
    if (p.Style & s.Bit) styles.append(QLatin1String(s.Name));
  QJsonObject cut;
  cut["bridge"] = Millimetres(p.CutSafe.Bridge);
  cut["blade"] = Millimetres(p.CutSafe.Blade);
  cut["letterOverlap"] = Millimetres(p.CutSafe.Overlap);
  cut["railHeight"] = Millimetres(p.CutSafe.Rail);
  QJsonObject o;
  // QJsonObject keeps its members sorted by key, so the order of these lines is not the order in
  // the file.
  o["format"] = QLatin1String(FormatName);
  o["version"] = PatternFormatVersion;
  o["text"] = QString::fromStdString(p.Text);
  o["face"] = QString::fromStdString(p.Face);
  if (!styles.isEmpty()) o["style"] = styles;
  o["size"] = p.Size;
  o["sizedBy"] = QLatin1String(SizedByNames[Document.SizedBy]);
  // A length of 0 is left out, and the parser reads a missing one as 0, so the round trip holds.
  if (Document.Length > 0) o["length"] = Millimetres(Document.Length);
  o["colour"] = ColourText(p.Color);
  o["unit"] = QLatin1String(job.Unit == luInches ? "in" : "mm");
  o["mirror"] = job.Mirror;
  o["cut"] = cut;
  return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

TPatternDocument ParsePatternDocument(const std::string& Bytes, const std::string& File) {
  const std::string shown = Printable(File);
  QJsonParseError error{};
  // fromRawData does not copy: the array borrows Bytes, which outlives the parse.
  const QJsonDocument json =
      QJsonDocument::fromJson(QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size())), &error);
  if (json.isNull())
    throw Exception(shown + " is not a pattern file: " + error.errorString().toStdString() + " at character " +
                    std::to_string(error.offset));
  if (!json.isObject()) throw Exception(shown + " is not a pattern file");
  const QJsonObject o = json.object();
  // Tested before any member is asked for, so unrelated JSON is called no pattern file instead of
  // being faulted for a missing member. A value that is not a string reads as empty and fails here
  // too.
  if (o.value("format").toString() != QLatin1String(FormatName)) throw Exception(shown + " is not a pattern file");
  const TReader r(o, shown);
  const QJsonValue version = r.Member("version");
  if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1)
    r.Fail("its \"version\" is not a whole number from 1");
  // Must come before the other members are read: a newer format may have changed them, and the
  // user should hear about the version, not about a member.
  if (version.toDouble() > PatternFormatVersion)
    throw Exception(shown + " was saved by a newer version of this program (pattern format " +
                    std::to_string(static_cast<long long>(version.toDouble())) + "); this version reads format " +
                    std::to_string(PatternFormatVersion) + ". Nothing was changed.");

  TPatternDocument d;
  TJobSpec& job = d.Job;
  TPatternSpec& p = job.Pattern;
  const QString text = r.Text("text");
  // QString counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
  // as two.
  if (text.size() > MaxPatternText) r.Fail("its \"text\" is longer than " + std::to_string(MaxPatternText) + " characters");
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      r.Fail("its \"text\" is not one line");
  p.Text = text.toStdString();
  const QString face = r.Text("face").trimmed();
  if (face.isEmpty() || face.size() > 200) r.Fail("its \"face\" is not a font's name");
  p.Face = face.toStdString();
  if (const QJsonValue styles = r.Member("style", false); !styles.isUndefined()) {
    if (!styles.isArray()) r.Fail("its \"style\" is not a list");
    for (const QJsonValue s : styles.toArray()) {
      bool known = false;
      for (const auto& n : StyleNames)
        if (s.toString() == QLatin1String(n.Name)) {
          // Bits are combined with OR, so a style listed twice does no harm.
          p.Style |= n.Bit;
          known = true;
        }
      if (!known) r.Fail("its \"style\" holds " + QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).toStdString() + ", not bold, italic, underline or strikeout");
    }
  }
  p.Size = r.Number("size", MinSize, MaxSize);
  if (const QJsonValue by = r.Member("sizedBy", false); !by.isUndefined()) {
    bool known = false;
    for (int i = 0; i < 3; ++i)
      if (by.toString() == QLatin1String(SizedByNames[i])) {
        // The place in the name table is the enum's value: "board" is found at 2, which is
        // sbBoard.
        d.SizedBy = static_cast<TPatternDocument::TSizedBy>(i);
        known = true;
      }
    if (!known) r.Fail("its \"sizedBy\" is not \"points\", \"length\" or \"board\"");
  }
  d.Length = FromMillimetres(r.Number("length", 0, 1e6, false));
  const QString colour = r.Text("colour");
  if (!QRegularExpression(QRegularExpression::anchoredPattern("#[0-9A-Fa-f]{6}")).match(colour).hasMatch()) r.Fail("its \"colour\" is not #RRGGBB");
  // The pattern above has already ensured six hex digits, so the conversion cannot fail. "#1a2b3c"
  // gives 0x1a2b3c, split into red 0x1a, green 0x2b and blue 0x3c; RGB then packs them with red in
  // the lowest byte, so the number cannot be stored as it is.
  const uint rgb = colour.mid(1).toUInt(nullptr, 16);
  p.Color = RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
  const QString unit = r.Text("unit");
  if (unit != "mm" && unit != "in") r.Fail("its \"unit\" is not \"mm\" or \"in\"");
  job.Unit = unit == "in" ? luInches : luMillimetres;
  job.Mirror = r.Flag("mirror");
  // Without "cut" the widths stay as TPatternSpec sets them up; with it, each width missing inside
  // takes the default given below.
  if (const QJsonValue cut = r.Member("cut", false); !cut.isUndefined()) {
    if (!cut.isObject()) r.Fail("its \"cut\" is not an object");
    const TReader c(cut.toObject(), shown);
    // Reads one width in millimetres and returns hundredths. With ZeroIsNone the range opens at 0
    // so that "none" gets through, and the values between 0 and Min are refused separately: were
    // Min 0.5 mm, 0 and 0.5 would pass and 0.2 would fail.
    auto width = [&](const char* Key, double Min, double Max, double Default, bool ZeroIsNone) {
      const double mm = c.Number(Key, ZeroIsNone ? 0 : ToMillimetres(Min), ToMillimetres(Max), false,
                                 ToMillimetres(Default));
      if (ZeroIsNone && mm > 0 && mm < ToMillimetres(Min)) {
        char why[96];
        std::snprintf(why, sizeof why, "\"%s\" is %g, below %g (0 for none)", Key, mm, ToMillimetres(Min));
        c.Fail(why);
      }
      return FromMillimetres(mm);
    };
    p.CutSafe.Bridge = width("bridge", MinBridge, MaxBridge, DefaultBridge, false);
    p.CutSafe.Blade = width("blade", MinBlade, MaxBlade, DefaultBlade, false);
    p.CutSafe.Overlap = width("letterOverlap", MinBridge, MaxOverlap, 0, true);
    p.CutSafe.Rail = width("railHeight", 2 * MinBridge, MaxRail, 0, true);
  }
  return d;
}

TPatternDocument ReadPatternFile(const std::string& File) {
  const std::string shown = Printable(File);
  auto fail = [&](const std::string& Why) { return Exception("Could not read " + shown + ": " + Printable(Why)); };
  QFile file(QString::fromStdString(File));
  const QFileInfo info(file);
  if (info.isDir()) throw fail("it is a folder");
  // A path that does not exist passes both tests, and open below then supplies the reason.
  if (info.exists() && !info.isFile()) throw fail("it is not a regular file");
  if (!file.open(QIODevice::ReadOnly)) throw fail(file.errorString().toStdString());
  // Asking for one byte over the limit tells a file of exactly 1048576 bytes, which is accepted,
  // from a larger one, without reading the whole of a huge file.
  const QByteArray bytes = file.read(MaxFileBytes + 1);
  if (bytes.size() > MaxFileBytes) throw Exception(shown + " is not a pattern file: it is far too large for one");
  return ParsePatternDocument(bytes.toStdString(), File);
}

void WritePatternFile(const std::string& File, const TPatternDocument& Document) {
  WriteWhole(File, PatternDocumentText(Document));
}

}  // namespace Pattern
