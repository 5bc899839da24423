// Compares the ink of two renderings of one pattern at the same resolution:
//   ink_compare A_PNG B_PNG DPI TOLERANCE_MM
// A may be a landscape page turned onto a portrait sheet: it is turned back
// whichever way matches B.
// Each image's ink is what is darker than halfway between its darkest pixel
// and white (so a silver print and a black drawing compare alike), leaving
// out a printed sheet's scale bar (red) and its label. The two
// inks are aligned by their boxes' top-left corners; their boxes must agree
// in size, and every ink pixel of each must lie within the tolerance of ink
// in the other. Exits 0 when they agree, 1 when not, 2 on bad input.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct TInk {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Mask;  // cropped to the ink's box
  bool At(int X, int Y) const {
    return X >= 0 && Y >= 0 && X < Width && Y < Height && Mask[Y * Width + X];
  }
};

// Red, as a printed sheet's scale bar and marks are: no pattern ink.
bool Marks(QRgb C) {
  return qRed(C) - std::max(qGreen(C), qBlue(C)) >= 40;
}

// A printed sheet's scale check left out: the red, and around the red's box
// (the bar) 3 mm across it and 15 mm along it, where its label stands.
void LeaveOutScaleBar(QImage& Image, double Dpi) {
  QRect red;
  for (int y = 0; y < Image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    for (int x = 0; x < Image.width(); ++x)
      if (Marks(row[x])) red |= QRect(x, y, 1, 1);
  }
  if (red.isEmpty()) return;
  const int across = static_cast<int>(3 / 25.4 * Dpi), along = static_cast<int>(15 / 25.4 * Dpi);
  const QRect out = red.width() >= red.height() ? red.adjusted(-along, -across, along, across)
                                                : red.adjusted(-across, -along, across, along);
  for (int y = std::max(0, out.top()); y <= std::min(Image.height() - 1, out.bottom()); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(Image.scanLine(y));
    for (int x = std::max(0, out.left()); x <= std::min(Image.width() - 1, out.right()); ++x)
      row[x] = qRgb(255, 255, 255);
  }
}

TInk InkOf(const QImage& Source, double Dpi) {
  QImage image = Source.convertToFormat(QImage::Format_RGB32);
  LeaveOutScaleBar(image, Dpi);
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(row[x]));
  }
  const int threshold = (darkest + 255) / 2;
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qGray(row[x]) < threshold) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  TInk ink;
  if (right < 0) return ink;
  ink.Width = right - left + 1;
  ink.Height = bottom - top + 1;
  ink.Mask.assign(static_cast<size_t>(ink.Width) * ink.Height, 0);
  for (int y = 0; y < ink.Height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(top + y));
    for (int x = 0; x < ink.Width; ++x) ink.Mask[y * ink.Width + x] = qGray(row[left + x]) < threshold;
  }
  return ink;
}

// Ink pixels of A with no ink of B within R pixels (a square neighbourhood
// checked through a distance table, row by row).
long Strays(const TInk& A, const TInk& B, int R) {
  // For each pixel, the horizontal distance to B's nearest ink on its row.
  const int far = 1 << 20;
  std::vector<int> across(static_cast<size_t>(A.Width) * A.Height, far);
  for (int y = 0; y < A.Height; ++y) {
    int last = -far;
    for (int x = -R; x < A.Width + R; ++x) {
      if (B.At(x, y)) last = x;
      if (x >= 0 && x < A.Width) across[y * A.Width + x] = std::min(across[y * A.Width + x], x - last);
    }
    last = far;
    for (int x = A.Width + R; x >= -R; --x) {
      if (B.At(x, y)) last = x;
      if (x >= 0 && x < A.Width) across[y * A.Width + x] = std::min(across[y * A.Width + x], last - x);
    }
  }
  long strays = 0;
  for (int y = 0; y < A.Height; ++y)
    for (int x = 0; x < A.Width; ++x) {
      if (!A.At(x, y)) continue;
      bool near = false;
      for (int dy = -R; dy <= R && !near; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= A.Height) continue;
        near = across[yy * A.Width + x] <= R;
      }
      strays += !near;
    }
  return strays;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: ink_compare A_PNG B_PNG DPI TOLERANCE_MM\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  QImageReader::setAllocationLimit(0);  // a Letter sheet at 600 dpi is larger than Qt's default
  const QImage a(argv[1]), b(argv[2]);
  const double dpi = std::atof(argv[3]), tolerance = std::atof(argv[4]);
  if (a.isNull() || b.isNull() || dpi <= 0 || tolerance <= 0) {
    std::fprintf(stderr, "ink_compare: cannot read the images or the numbers\n");
    return 2;
  }
  const TInk inkB = InkOf(b, dpi);
  TInk inkA = InkOf(a, dpi);
  const double mm0 = 25.4 / dpi;
  const int r0 = static_cast<int>(tolerance / mm0);
  if (!inkA.Mask.empty() && !inkB.Mask.empty() && (inkA.Width > inkA.Height) != (inkB.Width > inkB.Height)) {
    long best = -1;
    for (const int angle : {90, 270}) {
      TInk turned = InkOf(a.transformed(QTransform().rotate(angle)), dpi);
      if (std::abs(turned.Width - inkB.Width) > r0 || std::abs(turned.Height - inkB.Height) > r0) continue;
      const long strays = Strays(turned, inkB, r0) + Strays(inkB, turned, r0);
      if (best < 0 || strays < best) best = strays, inkA = std::move(turned);
    }
  }
  if (inkA.Mask.empty() || inkB.Mask.empty()) {
    std::printf("FAIL: an image has no ink\n");
    return 1;
  }
  const double mm = 25.4 / dpi;
  const int r = static_cast<int>(tolerance / mm);
  int failures = 0;
  auto check = [&](bool Ok, const char* What, double Got, double Want) {
    std::printf("%s: %s %.3f mm, the other %.3f mm (within %.2f)\n", Ok ? "ok" : "FAIL", What, Got, Want,
                tolerance);
    failures += !Ok;
  };
  check(std::abs(inkA.Width - inkB.Width) <= r, "ink width", inkA.Width * mm, inkB.Width * mm);
  check(std::abs(inkA.Height - inkB.Height) <= r, "ink height", inkA.Height * mm, inkB.Height * mm);
  const long ab = Strays(inkA, inkB, r), ba = Strays(inkB, inkA, r);
  std::printf("%s: %ld ink pixels of the first and %ld of the second further than %.2f mm from the other's\n",
              ab == 0 && ba == 0 ? "ok" : "FAIL", ab, ba, tolerance);
  failures += ab != 0 || ba != 0;
  return failures == 0 ? 0 : 1;
}
