#include "Icons.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>

#include <initializer_list>

namespace {

// Each size is kept as raw RGBA, so no image decoder (nor the search for
// image plugins it starts) runs while the window is built.
QIcon Shipped(const char* Name, std::initializer_list<int> Sizes) {
  QIcon icon;
  for (const int s : Sizes) {
    const QResource file(QStringLiteral(":/icons/%1-%2.rgba").arg(QLatin1String(Name)).arg(s));
    const QByteArray bytes = file.uncompressedData();
    if (bytes.size() != qsizetype(s) * s * 4) continue;
    const QImage image(reinterpret_cast<const uchar*>(bytes.constData()), s, s, s * 4,
                       QImage::Format_RGBA8888);
    // Converted into an image of its own: bytes go at the end of the loop.
    icon.addPixmap(QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
  }
  return icon;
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
