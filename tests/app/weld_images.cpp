// A cut-safe pattern against the same name set plainly in the same face:
//
//   weld_images ocr FACE PT DPI DIR NAME...
// Images for reading names back by OCR. For each NAME, from DIR/NAME-svg.png
// (its pattern rendered at DPI) writes
//   DIR/NAME-plain.png   NAME set in FACE at PT points by QPainter::drawText
//                        at DPI;
//   DIR/NAME-welded.png  the pattern with its rail erased;
//   DIR/NAME-railed.png  the plain setting with a rail drawn under it as the
//                        weld draws one, erased the same way: what erasing
//                        alone costs the reading.
// All grey, cropped to the ink and given a white margin of a quarter of its
// height.
//
//   weld_images ink FACE PT DPI DIR NAME...
// Each letter's ink kept: NAME set plainly is laid over DIR/NAME.svg (its
// pattern, wings or not) where it fits best, and every pixel of its ink
// must have the pattern's ink within a pixel. A name that loses ink is
// reported with the letter that loses most, and DIR/NAME-lost.png shows the
// pattern with the lost ink in red.
//
// Exits 0 when all is written and every name keeps its ink, 1 when not or
// when the face is not installed, 2 on bad usage.
//
// Reading: the rail is the lowest band of rows where ink runs unbroken
// across nearly the whole ink width. In those rows (and two either side,
// its anti-aliased edges) a rail cannot be told from the letters' feet on
// the raster, and the bars standing on the baseline (L, E, Z, serifs) lie
// wholly inside it. So the plain setting is laid over the pattern where it
// fits best above the rail, and in the rail's rows only ink the plain
// letters have there is kept. Everything above and below the rail is the
// pattern's own: a letter moved, fused with its neighbour or thinned shows
// as it is; a letter moved also loses its feet.
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int InkLevel = 128;       // darker than this is ink
constexpr int FaintLevel = 224;     // darker than this is a letter's edge
constexpr double RailShare = 0.85;  // a rail row's run, as a share of the ink width
constexpr int RailEdge = 2;         // rows either side of the rail band

int Grey(const QImage& Image, int X, int Y) {
  if (X < 0 || Y < 0 || X >= Image.width() || Y >= Image.height()) return 255;
  return qGray(reinterpret_cast<const QRgb*>(Image.constScanLine(Y))[X]);
}

bool IsInk(const QImage& Image, int X, int Y) { return Grey(Image, X, Y) < InkLevel; }

std::optional<QRect> InkBox(const QImage& Image) {
  int left = Image.width(), top = Image.height(), right = -1, bottom = -1;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (IsInk(Image, x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// An image's ink, one byte a pixel, for looking up many times.
struct TInk {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Mask;
  explicit TInk(const QImage& Image) : Width(Image.width()), Height(Image.height()) {
    Mask.resize(static_cast<size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) Mask[static_cast<size_t>(y) * Width + x] = IsInk(Image, x, y);
  }
  bool At(int X, int Y) const {
    return X >= 0 && Y >= 0 && X < Width && Y < Height && Mask[static_cast<size_t>(Y) * Width + X];
  }
};

bool Save(const QImage& Image, const QString& Out) {
  const auto box = InkBox(Image);
  if (box) {
    const int margin = std::max(8, box->height() / 4);
    QImage framed(box->width() + 2 * margin, box->height() + 2 * margin, QImage::Format_Grayscale8);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage(QPoint(margin, margin), Image, *box);
    painter.end();
    if (framed.save(Out)) return true;
  }
  std::fprintf(stderr, "weld_images: cannot write %s\n", qPrintable(Out));
  return false;
}

// The rows [first, last] of the rail, without its edges.
std::optional<std::pair<int, int>> RailRows(const QImage& Image) {
  const auto box = InkBox(Image);
  if (!box) return std::nullopt;
  auto railRow = [&](int Y) {
    int run = 0, longest = 0;
    for (int x = box->left(); x <= box->right(); ++x) {
      run = IsInk(Image, x, Y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest >= RailShare * box->width();
  };
  int last = box->bottom();
  while (last >= box->top() && !railRow(last)) --last;
  if (last < box->top()) return std::nullopt;
  int first = last;
  while (first > box->top() && railRow(first - 1)) --first;
  return std::make_pair(first, last);
}

// The offset that lays Plain's ink points most on Pattern's ink, looked for
// first a cell of Cell pixels at a time over the whole of Range, then pixel
// by pixel around the best cell.
QPoint BestFit(const std::vector<QPoint>& Plain, const TInk& Pattern, const QRect& Range) {
  constexpr int Cell = 4;
  auto score = [&](int Dx, int Dy, int Step) {
    long n = 0;
    for (size_t i = 0; i < Plain.size(); i += Step) n += Pattern.At(Plain[i].x() + Dx, Plain[i].y() + Dy);
    return n;
  };
  long best = -1;
  QPoint at = Range.topLeft();
  for (int dy = Range.top(); dy <= Range.bottom(); dy += Cell)
    for (int dx = Range.left(); dx <= Range.right(); dx += Cell)
      if (const long n = score(dx, dy, Cell * Cell); n > best) best = n, at = QPoint(dx, dy);
  best = -1;
  const QPoint coarse = at;
  for (int dy = coarse.y() - Cell; dy <= coarse.y() + Cell; ++dy)
    for (int dx = coarse.x() - Cell; dx <= coarse.x() + Cell; ++dx)
      if (const long n = score(dx, dy, 1); n > best) best = n, at = QPoint(dx, dy);
  return at;
}

// Where to look for the offset that lays a plain setting over a pattern:
// its ink box inside the pattern's, give or take a few pixels (a pattern
// narrower or lower than its letters holds them nowhere: then around the
// middle of where it would).
QRect FitRange(const QRect& Plain, const QRect& Pattern) {
  constexpr int slack = 4;
  QRect range(QPoint(Pattern.left() - Plain.left() - slack, Pattern.top() - Plain.top() - slack),
              QPoint(Pattern.right() - Plain.right() + slack, Pattern.bottom() - Plain.bottom() + slack));
  if (range.width() <= 2 * slack) range.setLeft(range.center().x() - 2 * slack), range.setWidth(4 * slack);
  if (range.height() <= 2 * slack) range.setTop(range.center().y() - 2 * slack), range.setHeight(4 * slack);
  return range;
}

// Erases Pattern's rail, keeping in its rows what Plain has there once laid
// over Pattern where its ink above the rail fits Pattern's best.
bool EraseRail(QImage& Pattern, const QImage& Plain) {
  const auto rail = RailRows(Pattern);
  const auto patternBox = InkBox(Pattern), plainBox = InkBox(Plain);
  if (!rail || !patternBox || !plainBox) return false;
  const int above = rail->first - RailEdge;  // the first row of the rail and its edge
  const int below = rail->second + RailEdge;
  // The plain letters' ink above the rail wherever they are laid.
  const QRect range = FitRange(*plainBox, *patternBox);
  std::vector<QPoint> ink;
  for (int y = plainBox->top(); y <= plainBox->bottom() && y + range.bottom() < above; ++y)
    for (int x = plainBox->left(); x <= plainBox->right(); ++x)
      if (IsInk(Plain, x, y)) ink.emplace_back(x, y);
  const QPoint at = BestFit(ink, TInk(Pattern), range);
  for (int y = std::max(0, above); y <= std::min(Pattern.height() - 1, below); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(Pattern.scanLine(y));
    for (int x = 0; x < Pattern.width(); ++x)
      if (Grey(Plain, x - at.x(), y - at.y()) >= FaintLevel) row[x] = qRgb(255, 255, 255);
  }
  return true;
}

// NAME set plainly, its baseline, its face's cap height and the x where
// each character starts, in pixels; a null image when the face is not
// installed.
struct TPlain {
  QImage Image;
  double Baseline = 0, Cap = 0;
  std::vector<double> CharX;
};

TPlain SetPlainly(const QString& Face, double Points, double Dpi, const QString& Name) {
  QFont font(Face);
  font.setPointSizeF(Points);
  // Outlines as drawn, not fitted to the pixels: the pattern's are not.
  font.setHintingPreference(QFont::PreferNoHinting);
  // A point is 1/72 inch on the image: the font meets the image's resolution
  // through the painter.
  const double em = Points * Dpi / 72;
  TPlain plain;
  plain.Baseline = em * 1.3;
  plain.Image = QImage(static_cast<int>(em * (Name.size() + 2)), static_cast<int>(em * 2), QImage::Format_RGB32);
  plain.Image.setDotsPerMeterX(static_cast<int>(Dpi / 0.0254 + 0.5));
  plain.Image.setDotsPerMeterY(static_cast<int>(Dpi / 0.0254 + 0.5));
  plain.Image.fill(Qt::white);
  QPainter painter(&plain.Image);
  painter.setFont(font);
  // "Z003 [urw]" names the family Z003 from one foundry, asked for either way.
  const QRegularExpression foundry(" \\[.*\\]$");
  const QString got = QFontInfo(painter.font()).family();
  if (QString(got).remove(foundry).compare(QString(Face).remove(foundry), Qt::CaseInsensitive) != 0) {
    std::fprintf(stderr, "weld_images: \"%s\" is not installed (got \"%s\")\n", qPrintable(Face),
                 qPrintable(got));
    return {};
  }
  const QFontMetricsF metrics(painter.font(), painter.device());
  plain.Cap = metrics.capHeight();
  for (int i = 0; i < Name.size(); ++i) plain.CharX.push_back(em / 2 + metrics.horizontalAdvance(Name.left(i)));
  painter.setPen(Qt::black);
  painter.drawText(QPointF(em / 2, plain.Baseline), Name);
  return plain;
}

bool WriteForReading(const QString& Face, double Points, double Dpi, const QString& Dir, const QString& Name) {
  const TPlain plain = SetPlainly(Face, Points, Dpi, Name);
  if (plain.Image.isNull()) return false;
  if (!Save(plain.Image, Dir + '/' + Name + "-plain.png")) return false;

  // A rail as the weld draws one for a 1 mm bridge: 12 % of the cap height
  // and at least twice the bridge high, 40 % of it and at least a bridge
  // above the baseline, from the first letter's left edge to the last one's
  // right edge.
  QImage railed = plain.Image;
  const double bridge = Dpi / 25.4;
  const double rail = std::max(0.12 * plain.Cap, 2 * bridge);
  const double above = std::min(std::max(0.4 * rail, bridge), rail - bridge);
  const QRect box = *InkBox(railed);
  QPainter(&railed).fillRect(QRectF(box.left(), plain.Baseline - above, box.width(), rail), Qt::black);
  if (!EraseRail(railed, plain.Image)) {
    std::fprintf(stderr, "weld_images: the rail drawn under %s was not found\n", qPrintable(Name));
    return false;
  }
  if (!Save(railed, Dir + '/' + Name + "-railed.png")) return false;

  QImage welded = QImage(Dir + '/' + Name + "-svg.png").convertToFormat(QImage::Format_RGB32);
  if (welded.isNull() || !EraseRail(welded, plain.Image)) {
    std::fprintf(stderr, "weld_images: no pattern with a rail in %s-svg.png\n", qPrintable(Name));
    return false;
  }
  return Save(welded, Dir + '/' + Name + "-welded.png");
}

bool CheckInk(const QString& Face, double Points, double Dpi, const QString& Dir, const QString& Name) {
  const TPlain plain = SetPlainly(Face, Points, Dpi, Name);
  if (plain.Image.isNull()) return false;
  QSvgRenderer svg(Dir + '/' + Name + ".svg");
  if (!svg.isValid()) {
    std::fprintf(stderr, "weld_images: cannot read %s.svg\n", qPrintable(Name));
    return false;
  }
  // The drawing's size is in millimetres.
  const QSizeF mm = svg.viewBoxF().size();
  QImage pattern(static_cast<int>(std::ceil(mm.width() * Dpi / 25.4)),
                 static_cast<int>(std::ceil(mm.height() * Dpi / 25.4)), QImage::Format_RGB32);
  pattern.fill(Qt::white);
  {
    QPainter painter(&pattern);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, mm.width() * Dpi / 25.4, mm.height() * Dpi / 25.4));
  }
  const auto plainBox = InkBox(plain.Image), patternBox = InkBox(pattern);
  if (!plainBox || !patternBox) {
    std::fprintf(stderr, "weld_images: no ink in %s or its plain setting\n", qPrintable(Name));
    return false;
  }
  std::vector<QPoint> ink;
  for (int y = plainBox->top(); y <= plainBox->bottom(); ++y)
    for (int x = plainBox->left(); x <= plainBox->right(); ++x)
      if (IsInk(plain.Image, x, y)) ink.emplace_back(x, y);
  const QRect range = FitRange(*plainBox, *patternBox);
  const TInk patternInk(pattern);
  const QPoint at = BestFit(ink, patternInk, range);

  // Plain ink with no pattern ink within a pixel, counted per character.
  std::vector<long> lost(static_cast<size_t>(Name.size()), 0);
  QImage marked = pattern;
  long total = 0;
  for (const QPoint& p : ink) {
    bool near = false;
    for (int dy = -1; dy <= 1 && !near; ++dy)
      for (int dx = -1; dx <= 1 && !near; ++dx) near = patternInk.At(p.x() + at.x() + dx, p.y() + at.y() + dy);
    if (near) continue;
    ++total;
    const auto c = std::upper_bound(plain.CharX.begin(), plain.CharX.end(), p.x()) - plain.CharX.begin() - 1;
    ++lost[static_cast<size_t>(std::max<long>(c, 0))];
    if (marked.rect().contains(p + at)) marked.setPixel(p + at, qRgb(255, 0, 0));
  }
  // A few pixels along the edges, where the two renderers round alike
  // outlines differently, are not ink lost.
  const long allowed = static_cast<long>(ink.size() / 1000);
  if (total <= allowed) return true;
  const size_t worst = static_cast<size_t>(std::max_element(lost.begin(), lost.end()) - lost.begin());
  std::printf("FAIL: %s in %s at %g pt: %ld of its %zu ink pixels lost, %ld of them of letter %zu \"%s\"\n",
              qPrintable(Name), qPrintable(Face), Points, total, ink.size(), lost[worst], worst + 1,
              qPrintable(Name.mid(static_cast<qsizetype>(worst), 1)));
  marked.save(Dir + '/' + Name + "-lost.png");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  const double points = args.size() > 3 ? args[3].toDouble() : 0, dpi = args.size() > 4 ? args[4].toDouble() : 0;
  const bool reading = args.size() > 1 && args[1] == "ocr", ink = args.size() > 1 && args[1] == "ink";
  if (args.size() < 7 || points <= 0 || dpi <= 0 || (!reading && !ink)) {
    std::fprintf(stderr, "usage: weld_images ocr|ink FACE PT DPI DIR NAME...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 6; i < args.size(); ++i)
    ok = (reading ? WriteForReading : CheckInk)(args[2], points, dpi, args[5], args[i]) && ok;
  return ok ? 0 : 1;
}
