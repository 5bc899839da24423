#include "Icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// A shipped icon: each size kept as raw RGBA in the program's resources
// (stored uncompressed, so reading one is a look into the mapped program, no
// image decoder nor decompressor), turned into a pixmap only when a size is
// asked for. A tool button draws one size; holding every size of every icon
// as pixmaps from the start would only take memory.
class TShippedIconEngine : public QIconEngine {
 public:
  TShippedIconEngine(const char* Name, std::initializer_list<int> Sizes)
      : FName(QLatin1String(Name)), FSizes(Sizes) {}

  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) override {
    if (Size.isEmpty()) return {};
    const int side = Best(std::max(Size.width(), Size.height()));
    QImage image = Read(side);
    if (image.isNull()) return {};
    const QSize fit = actualSize(Size, Mode, QIcon::Off);
    if (fit != image.size())
      image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pm = QPixmap::fromImage(std::move(image));
    // Greyed or highlighted as the style draws any icon in that state.
    if (Mode != QIcon::Normal && Mode != QIcon::Active)
      if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = app->palette();
        const QPixmap styled = app->style()->generatedIconPixmap(Mode, pm, &option);
        if (!styled.isNull()) pm = styled;
      }
    return pm;
  }

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatio() : 1.0;
    const QPixmap pm = pixmap(Rect.size() * ratio, Mode, State);
    if (pm.isNull()) return;
    const QSizeF shown = QSizeF(pm.size()) / ratio;
    const QPointF at(Rect.x() + (Rect.width() - shown.width()) / 2,
                     Rect.y() + (Rect.height() - shown.height()) / 2);
    Painter->drawPixmap(QRectF(at, shown), pm, QRectF(pm.rect()));
  }

  QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override {
    const int side =
        std::min({Best(std::max(Size.width(), Size.height())), Size.width(), Size.height()});
    return QSize(side, side);
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int s : FSizes) sizes.append(QSize(s, s));
    return sizes;
  }

  QString key() const override { return QStringLiteral("KerflineShippedIcon"); }
  QIconEngine* clone() const override { return new TShippedIconEngine(*this); }

 private:
  // The smallest shipped size at least Side, else the largest.
  int Best(int Side) const {
    for (const int s : FSizes)
      if (s >= Side) return s;
    return FSizes.back();
  }
  QImage Read(int Side) const {
    const QResource file(QStringLiteral(":/icons/%1-%2.rgba").arg(FName).arg(Side));
    const QByteArray bytes = file.uncompressedData();
    if (bytes.size() != qsizetype(Side) * Side * 4) return {};
    const QImage raw(reinterpret_cast<const uchar*>(bytes.constData()), Side, Side, Side * 4,
                     QImage::Format_RGBA8888);
    // A copy of its own: bytes may be gone after this.
    return raw.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  QString FName;
  std::vector<int> FSizes;
};

QIcon Shipped(const char* Name, std::initializer_list<int> Sizes) {
  return QIcon(new TShippedIconEngine(Name, Sizes));
}

QIcon ToolBar(const char* Name) {
  return Shipped(Name, {16, 22, 24, 32, 48});
}

}  // namespace

namespace Icons {

QIcon Print() {
  return ToolBar("print");
}

QIcon Clear() {
  return ToolBar("clear");
}

QIcon FontColor() {
  return ToolBar("font-color");
}

QIcon About() {
  return ToolBar("about");
}

QIcon Application() {
  // A scroll-saw blade cutting a letter K out of a board.
  return Shipped("application", {16, 22, 24, 32, 48, 64, 128});
}

}  // namespace Icons
