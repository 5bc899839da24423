// Images for reading names back by OCR, all made alike: grey, cropped to
// the ink and given a white margin of a quarter of the ink's height.
//   ocr_images plain FACE PT DPI OUT_DIR NAME...
//       each NAME set in FACE at PT points by QPainter::drawText at DPI, as
//       OUT_DIR/NAME-plain.png, and the same with a rail drawn under it and
//       erased again as OUT_DIR/NAME-railed.png
//   ocr_images unrail IN_PNG OUT_PNG [IN_PNG OUT_PNG]...
//       a cut-safe pattern with its rail erased
// Exits 0 when all are written, 1 when a face is not installed or an image
// has no ink or no rail, 2 on bad usage.
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int InkLevel = 128;   // darker than this is ink
constexpr double RailShare = 0.85;  // a rail row's run, as a share of the ink width
constexpr int RailEdge = 2;     // rows erased either side of the rail band

bool IsInk(const QImage& Image, int X, int Y) {
  return qGray(Image.pixel(X, Y)) < InkLevel;
}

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

// The ink's box with a white margin, grey.
QImage Framed(const QImage& Image, const QRect& Box) {
  const int margin = std::max(8, Box.height() / 4);
  QImage framed(Box.width() + 2 * margin, Box.height() + 2 * margin, QImage::Format_Grayscale8);
  framed.fill(Qt::white);
  QPainter painter(&framed);
  painter.drawImage(QPoint(margin, margin), Image, Box);
  return framed;
}

// Paints the rail white between the letters: the rail is the lowest band of
// rows where ink runs unbroken across nearly the whole ink width, with a
// margin either side for its anti-aliased edges. Under a letter (ink just
// above the band) the band is kept: there the rail cannot be told from the
// letter's foot, and erasing it would cut the bars that stand on the
// baseline (L, E, Z). The letters come out as drawn, their feet a rail's
// height longer, and touch only where the pattern joins them above the rail.
// False when the image has no ink or no rail.
bool EraseRail(QImage& Image) {
  const auto box = InkBox(Image);
  if (!box) return false;
  auto railRow = [&](int Y) {
    int run = 0, longest = 0;
    for (int x = box->left(); x <= box->right(); ++x) {
      run = IsInk(Image, x, Y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest >= RailShare * box->width();
  };
  int bottom = box->bottom();
  while (bottom >= box->top() && !railRow(bottom)) --bottom;
  if (bottom < box->top()) return false;
  int top = bottom;
  while (top > box->top() && railRow(top - 1)) --top;
  const int above = top - RailEdge - 1, below = bottom + RailEdge + 1;
  for (int x = 0; x < Image.width(); ++x) {
    if (above >= 0 && IsInk(Image, x, above)) continue;
    for (int y = std::max(0, above + 1); y < std::min(Image.height(), below); ++y)
      Image.setPixel(x, y, qRgb(255, 255, 255));
  }
  return true;
}

bool Save(const QImage& Image, const QString& Out) {
  const auto box = InkBox(Image);
  if (!box || !Framed(Image, *box).save(Out)) {
    std::fprintf(stderr, "ocr_images: cannot write %s\n", qPrintable(Out));
    return false;
  }
  return true;
}

// NAME-plain.png, and NAME-railed.png: the same with a rail drawn as the
// weld draws it (12 % of the cap height, at least twice a 1 mm bridge, 40 %
// of it and at least a bridge above the baseline) and erased again, which
// shows what the erasing alone costs the reading.
bool WritePlain(const QString& Face, double Points, double Dpi, const QString& Dir, const QString& Name) {
  QFont font(Face);
  font.setPointSizeF(Points);
  // A point is 1/72 inch on the image: the font meets the image's resolution
  // through the painter.
  const double em = Points * Dpi / 72, baseline = em * 1.3;
  QImage image(static_cast<int>(em * (Name.size() + 2)), static_cast<int>(em * 2), QImage::Format_RGB32);
  image.setDotsPerMeterX(static_cast<int>(Dpi / 0.0254 + 0.5));
  image.setDotsPerMeterY(static_cast<int>(Dpi / 0.0254 + 0.5));
  image.fill(Qt::white);
  double cap = 0;
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    if (QFontInfo(painter.font()).family().compare(Face, Qt::CaseInsensitive) != 0) {
      std::fprintf(stderr, "ocr_images: \"%s\" is not installed (got \"%s\")\n", qPrintable(Face),
                   qPrintable(QFontInfo(painter.font()).family()));
      return false;
    }
    cap = painter.fontMetrics().capHeight();
    painter.setPen(Qt::black);
    painter.drawText(QPointF(em / 2, baseline), Name);
  }
  if (!Save(image, Dir + '/' + Name + "-plain.png")) return false;
  const auto box = InkBox(image);
  const double mm = Dpi / 25.4, bridge = mm;
  const double rail = std::max(0.12 * cap, 2 * bridge);
  const double above = std::min(std::max(0.4 * rail, bridge), rail - bridge);
  {
    QPainter painter(&image);
    painter.fillRect(QRectF(box->left(), baseline - above, box->width(), rail), Qt::black);
  }
  return EraseRail(image) && Save(image, Dir + '/' + Name + "-railed.png");
}

bool Unrail(const QString& In, const QString& Out) {
  QImage image = QImage(In).convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || !EraseRail(image)) {
    std::fprintf(stderr, "ocr_images: no rail in %s\n", qPrintable(In));
    return false;
  }
  return Save(image, Out);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  bool ok = true;
  if (args.size() >= 7 && args[1] == "plain") {
    const double points = args[3].toDouble(), dpi = args[4].toDouble();
    if (points <= 0 || dpi <= 0) return 2;
    for (int i = 6; i < args.size() && ok; ++i) ok = WritePlain(args[2], points, dpi, args[5], args[i]);
  } else if (args.size() >= 4 && args[1] == "unrail" && args.size() % 2 == 0) {
    for (int i = 2; i + 1 < args.size(); i += 2) ok = Unrail(args[i], args[i + 1]) && ok;
  } else {
    std::fprintf(stderr,
                 "usage: ocr_images plain FACE PT DPI OUT_DIR NAME...\n"
                 "       ocr_images unrail IN_PNG OUT_PNG [IN_PNG OUT_PNG]...\n");
    return 2;
  }
  return ok ? 0 : 1;
}
