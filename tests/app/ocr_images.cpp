// Images for reading names back by OCR:
//   ocr_images FACE PT DPI DIR NAME...
// For each NAME, from DIR/NAME-svg.png (its cut-safe pattern rendered at
// DPI) writes
//   DIR/NAME-plain.png   NAME set in FACE at PT points by QPainter::drawText
//                        at DPI;
//   DIR/NAME-welded.png  the pattern with its rail erased;
//   DIR/NAME-railed.png  the plain setting with a rail drawn under it as the
//                        weld draws one, erased the same way: what erasing
//                        alone costs the reading.
// All grey, cropped to the ink and given a white margin of a quarter of its
// height. Exits 0 when all are written, 1 when the face is not installed or
// an image has no ink or no rail, 2 on bad usage.
//
// The rail is the lowest band of rows where ink runs unbroken across nearly
// the whole ink width. In those rows (and two either side, its anti-aliased
// edges) a rail cannot be told from the letters' feet on the raster, and
// the bars standing on the baseline (L, E, Z, serifs) lie wholly inside it.
// So the plain setting is laid over the pattern where it fits best above
// the rail, and in the rail's rows only ink the plain letters have there is
// kept. Everything above and below the rail is the pattern's own: a letter
// moved, fused with its neighbour or thinned shows as it is; a letter moved
// also loses its feet.
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int InkLevel = 128;       // darker than this is ink
constexpr int FaintLevel = 224;     // darker than this is a letter's edge
constexpr double RailShare = 0.85;  // a rail row's run, as a share of the ink width
constexpr int RailEdge = 2;         // rows either side of the rail band
constexpr int SlackX = 8, SlackY = 4;  // how far the plain setting is moved to fit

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
  std::fprintf(stderr, "ocr_images: cannot write %s\n", qPrintable(Out));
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

// Erases Pattern's rail, keeping in its rows what Plain has there once laid
// over Pattern where its ink above the rail fits Pattern's best.
bool EraseRail(QImage& Pattern, const QImage& Plain) {
  const auto rail = RailRows(Pattern);
  const auto patternBox = InkBox(Pattern), plainBox = InkBox(Plain);
  if (!rail || !patternBox || !plainBox) return false;
  const int above = rail->first - RailEdge;  // the first row of the rail and its edge
  const int below = rail->second + RailEdge;
  // Scores each shift by the plain letters' ink above the rail: one up on
  // the pattern's ink, one down off it.
  const int x0 = patternBox->left() - plainBox->left(), y0 = patternBox->top() - plainBox->top();
  std::vector<QPoint> ink;
  for (int y = plainBox->top(); y <= plainBox->bottom() && y + y0 + SlackY < above; ++y)
    for (int x = plainBox->left(); x <= plainBox->right(); ++x)
      if (IsInk(Plain, x, y)) ink.emplace_back(x, y);
  long best = -1L << 60;
  int dx = x0, dy = y0;
  for (int sy = y0 - SlackY; sy <= y0 + SlackY; ++sy)
    for (int sx = x0 - SlackX; sx <= x0 + SlackX; ++sx) {
      long score = 0;
      for (const QPoint& p : ink) score += IsInk(Pattern, p.x() + sx, p.y() + sy) ? 1 : -1;
      if (score > best) best = score, dx = sx, dy = sy;
    }
  for (int y = std::max(0, above); y <= std::min(Pattern.height() - 1, below); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(Pattern.scanLine(y));
    for (int x = 0; x < Pattern.width(); ++x)
      if (Grey(Plain, x - dx, y - dy) >= FaintLevel) row[x] = qRgb(255, 255, 255);
  }
  return true;
}

// NAME set plainly, its baseline and its face's cap height in pixels; a null
// image when the face is not installed.
struct TPlain {
  QImage Image;
  double Baseline = 0, Cap = 0;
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
  if (QFontInfo(painter.font()).family().compare(Face, Qt::CaseInsensitive) != 0) {
    std::fprintf(stderr, "ocr_images: \"%s\" is not installed (got \"%s\")\n", qPrintable(Face),
                 qPrintable(QFontInfo(painter.font()).family()));
    return {};
  }
  plain.Cap = QFontMetricsF(painter.font(), painter.device()).capHeight();
  painter.setPen(Qt::black);
  painter.drawText(QPointF(em / 2, plain.Baseline), Name);
  return plain;
}

bool Write(const QString& Face, double Points, double Dpi, const QString& Dir, const QString& Name) {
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
    std::fprintf(stderr, "ocr_images: the rail drawn under %s was not found\n", qPrintable(Name));
    return false;
  }
  if (!Save(railed, Dir + '/' + Name + "-railed.png")) return false;

  QImage welded = QImage(Dir + '/' + Name + "-svg.png").convertToFormat(QImage::Format_RGB32);
  if (welded.isNull() || !EraseRail(welded, plain.Image)) {
    std::fprintf(stderr, "ocr_images: no pattern with a rail in %s-svg.png\n", qPrintable(Name));
    return false;
  }
  return Save(welded, Dir + '/' + Name + "-welded.png");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  const double points = args.size() > 2 ? args[2].toDouble() : 0, dpi = args.size() > 3 ? args[3].toDouble() : 0;
  if (args.size() < 6 || points <= 0 || dpi <= 0) {
    std::fprintf(stderr, "usage: ocr_images FACE PT DPI DIR NAME...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 5; i < args.size(); ++i) ok = Write(args[1], points, dpi, args[4], args[i]) && ok;
  return ok ? 0 : 1;
}
