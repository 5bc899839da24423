// Small pictures of each kind for the drawing-object tests.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <memory>
#include <string>

#include "Graphics.h"

// 4 x 3 pixels in columns of red, green, blue and white.
inline std::unique_ptr<TBitmap> TestBitmap() {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(4, 3);
  const TColor columns[4] = {clRed, clLime, clBlue, clWhite};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) b->SetPixel(x, y, columns[x]);
  return b;
}

inline std::string Encode(const QImage& Image, const char* Format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, Format).write(Image);
  return bytes.toStdString();
}

// 8 x 8 grey.
inline std::unique_ptr<TJPEGImage> TestJpeg() {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(QColor(128, 128, 128));
  auto j = std::make_unique<TJPEGImage>();
  j->LoadFromData(Encode(img, "JPEG"));
  return j;
}

// 16 x 16: the left half transparent, the right half red.
inline std::unique_ptr<TIcon> TestIcon() {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) img.setPixel(x, y, qRgba(255, 0, 0, 255));
  auto i = std::make_unique<TIcon>();
  i->LoadFromData(Encode(img, "ICO"));
  return i;
}

// 100 x 50 pixels, all of it a green rectangle.
inline std::unique_ptr<TMetafile> TestMetafile() {
  auto m = std::make_unique<TMetafile>();
  m->SetWidth(100);
  m->SetHeight(50);
  {
    TMetafileCanvas c(m.get(), nullptr);
    c.Brush()->SetColor(clLime);
    c.Pen()->SetColor(clLime);
    c.Rectangle(0, 0, 100, 50);
  }
  return m;
}
