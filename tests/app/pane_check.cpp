// Measures the main window's preview pane and editor on a screenshot, for
// the real-window test of the pattern view. Prints shell assignments.
//   pane_check paper SHOT Y       the sheet crossing row Y of the screen:
//                                 PAPER_L PAPER_T PAPER_W PAPER_H, PANE_L
//   pane_check rings SHOT L T R B the cut check's rings in that rectangle:
//                                 RINGS (count), RED_W RED_H (their extent);
//                                 exit 1 when a ring's stroke is not one circle
//   pane_check mark SHOT L T R B  the red marks in the editor's rectangle:
//                                 MARK_L MARK_R, INK_L INK_R (the text's ink)
#include <QColor>
#include <QImage>
#include <QRect>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool Dark(QRgb P) {
  return qRed(P) < 70 && qGreen(P) < 70 && qBlue(P) < 70;
}
bool White(QRgb P) {
  return qRed(P) > 245 && qGreen(P) > 245 && qBlue(P) > 245;
}
// The rings' stroke (220, 0, 0), antialiased.
bool Stroke(QRgb P) {
  return qRed(P) > 150 && qGreen(P) < 90 && qBlue(P) < 90;
}
// The editor's mark: the stroke of its wavy underline or its pink highlight.
bool Marked(QRgb P) {
  return Stroke(P) || (qRed(P) > 200 && qGreen(P) < 215 && qGreen(P) + 20 < qRed(P) &&
                       std::abs(qGreen(P) - qBlue(P)) < 12);
}
// The pattern's default colour, silver, and its antialiased edge on white.
bool Grey(QRgb P) {
  return qRed(P) < 235 && std::abs(qRed(P) - qGreen(P)) < 8 && std::abs(qGreen(P) - qBlue(P)) < 8;
}

int Paper(const QImage& Shot, int Y) {
  const int w = Shot.width(), h = Shot.height();
  // From the screen's right edge: past the pane's background and the
  // sheet's shadow and frame to its white.
  int x = w - 1;
  while (x > 0 && !Dark(Shot.pixel(x, Y))) --x;
  while (x > 0 && !White(Shot.pixel(x, Y))) --x;
  if (x <= 0) {
    std::printf("echo 'no sheet crosses row %d'\n", Y);
    return 1;
  }
  const int seedX = x;
  int left = seedX, right = seedX, top = Y, bottom = Y;
  while (left > 0 && !Dark(Shot.pixel(left - 1, Y))) --left;
  while (right + 1 < w && !Dark(Shot.pixel(right + 1, Y))) ++right;
  while (top > 0 && !Dark(Shot.pixel(seedX, top - 1))) --top;
  while (bottom + 1 < h && !Dark(Shot.pixel(seedX, bottom + 1))) ++bottom;
  // The pane's background (silver) left of the sheet, up to the pane's edge.
  int pane = left - 1;
  while (pane > 0 && Dark(Shot.pixel(pane, Y))) --pane;
  while (pane > 0 && Shot.pixel(pane - 1, Y) == qRgb(192, 192, 192)) --pane;
  std::printf("PAPER_L=%d PAPER_T=%d PAPER_W=%d PAPER_H=%d PANE_L=%d\n", left, top,
              right - left + 1, bottom - top + 1, pane);
  return 0;
}

struct TFit {
  double X = 0, Y = 0, R = 0, Worst = 0;
};

// The circle nearest the points (least squares on x² + y² + Dx + Ey + F = 0)
// and the farthest any point lies from it.
TFit FitCircle(const std::vector<QPoint>& Points) {
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sz = 0, sxz = 0, syz = 0;
  const double n = static_cast<double>(Points.size());
  for (const QPoint& p : Points) {
    const double x = p.x(), y = p.y(), z = x * x + y * y;
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y, sz += z, sxz += x * z, syz += y * z;
  }
  // Normal equations for D, E, F.
  double a[3][4] = {{sxx, sxy, sx, -sxz}, {sxy, syy, sy, -syz}, {sx, sy, n, -sz}};
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    for (int k = 0; k < 4; ++k) std::swap(a[c][k], a[pivot][k]);
    if (std::abs(a[c][c]) < 1e-12) return {};
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
    }
  }
  TFit fit;
  const double d = a[0][3] / a[0][0], e = a[1][3] / a[1][1], f = a[2][3] / a[2][2];
  fit.X = -d / 2, fit.Y = -e / 2;
  fit.R = std::sqrt(std::max(0.0, fit.X * fit.X + fit.Y * fit.Y - f));
  for (const QPoint& p : Points)
    fit.Worst = std::max(fit.Worst, std::abs(std::hypot(p.x() - fit.X, p.y() - fit.Y) - fit.R));
  return fit;
}

int Rings(const QImage& Shot, const QRect& Area) {
  const QRect area = Area.intersected(Shot.rect());
  std::vector<int> seen(static_cast<size_t>(area.width() * area.height()), 0);
  auto index = [&](int X, int Y) { return static_cast<size_t>((Y - area.top()) * area.width() + X - area.left()); };
  QRect red;
  int rings = 0, bad = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (seen[index(x, y)] || !Stroke(Shot.pixel(x, y))) continue;
      // One ring's stroke: the pixels joined to this one.
      std::vector<QPoint> stroke, todo{QPoint(x, y)};
      seen[index(x, y)] = 1;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        stroke.push_back(p);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q(p.x() + dx, p.y() + dy);
            if (!area.contains(q) || seen[index(q.x(), q.y())] || !Stroke(Shot.pixel(q))) continue;
            seen[index(q.x(), q.y())] = 1;
            todo.push_back(q);
          }
      }
      if (stroke.size() < 12) continue;  // a speck, not a ring
      const TFit fit = FitCircle(stroke);
      ++rings;
      const bool round = fit.R > 3 && fit.Worst <= 2.5;
      bad += !round;
      std::printf("echo 'ring at %.0f,%.0f radius %.1f: %zu pixels, %.1f px off a circle%s'\n", fit.X,
                  fit.Y, fit.R, stroke.size(), fit.Worst, round ? "" : " (not one circle)");
      for (const QPoint& p : stroke) red |= QRect(p, QSize(1, 1));
    }
  std::printf("RINGS=%d RED_W=%d RED_H=%d\n", rings, red.width(), red.height());
  return bad > 0 ? 1 : 0;
}

int Mark(const QImage& Shot, const QRect& Area) {
  const QRect area = Area.intersected(Shot.rect());
  QRect mark, ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = Shot.pixel(x, y);
      if (Marked(p)) mark |= QRect(x, y, 1, 1);
      if (Grey(p)) ink |= QRect(x, y, 1, 1);
    }
  std::printf("MARK_L=%d MARK_R=%d INK_L=%d INK_R=%d\n", mark.isEmpty() ? -1 : mark.left(),
              mark.isEmpty() ? -1 : mark.right(), ink.isEmpty() ? -1 : ink.left(), ink.isEmpty() ? -1 : ink.right());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: pane_check paper|rings|mark SHOT ...\n");
    return 2;
  }
  const QImage shot = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) {
    std::fprintf(stderr, "pane_check: cannot read %s\n", argv[2]);
    return 2;
  }
  if (std::strcmp(argv[1], "paper") == 0) return Paper(shot, std::atoi(argv[3]));
  if (argc < 7) return 2;
  const QRect area(QPoint(std::atoi(argv[3]), std::atoi(argv[4])), QPoint(std::atoi(argv[5]), std::atoi(argv[6])));
  if (std::strcmp(argv[1], "rings") == 0) return Rings(shot, area);
  if (std::strcmp(argv[1], "mark") == 0) return Mark(shot, area);
  return 2;
}
