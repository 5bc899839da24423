#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

QIcon Drawn(int Size, const std::function<void(QPainter&)>& Paint) {
  QPixmap pm(Size, Size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(Size / 16.0, Size / 16.0);
  Paint(p);
  p.end();
  return QIcon(pm);
}

QIcon Themed(const char* Name, const std::function<void(QPainter&)>& Paint) {
  QIcon fallback = Drawn(32, Paint);
  return QIcon::fromTheme(Name, fallback);
}

}  // namespace

namespace Icons {

QIcon Print() {
  return Themed("document-print", [](QPainter& p) {
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));  // paper in
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);  // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 10, 8, 4.5));  // paper out
  });
}

QIcon Clear() {
  return Themed("edit-clear", [](QPainter& p) {
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(QColor(235, 120, 140));
    QPainterPath eraser;
    eraser.moveTo(2, 10);
    eraser.lineTo(8, 4);
    eraser.lineTo(14, 10);
    eraser.lineTo(10, 14);
    eraser.lineTo(6, 14);
    eraser.closeSubpath();
    p.drawPath(eraser);
    p.drawLine(QPointF(5, 7), QPointF(11, 13));
  });
}

QIcon FontColor() {
  return Themed("format-text-color", [](QPainter& p) {
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, 16, 12), Qt::AlignCenter, "A");
    p.fillRect(QRectF(2, 12.5, 12, 3), QColor(200, 30, 30));
  });
}

QIcon About() {
  return Themed("help-about", [](QPainter& p) {
    p.setPen(QPen(QColor(30, 60, 150), 0.8));
    p.setBrush(QColor(70, 110, 210));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont f("DejaVu Serif");
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, "i");
  });
}

QIcon Application() {
  // A scroll-saw blade cutting a letter K out of a board.
  return Drawn(64, [](QPainter& p) {
    p.setPen(QPen(QColor(120, 80, 40), 0.6));
    p.setBrush(QColor(222, 184, 135));
    p.drawRoundedRect(QRectF(1, 3, 14, 12), 1.5, 1.5);
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(90, 50, 20));
    p.drawText(QRectF(1, 3, 12, 12), Qt::AlignCenter, "K");
    p.setPen(QPen(QColor(60, 60, 70), 1.0));
    p.drawLine(QPointF(13, 0), QPointF(13, 16));
  });
}

}  // namespace Icons
