// Draws a measured range of a rich-text holder through a painter, as the
// page pictures do: a Letter landscape surface at 100 dpi, white paper.
#pragma once

#include <QImage>
#include <QPainter>

#include "PainterDevice.h"
#include "RichText.h"

inline QImage PaintedRange(TCustomRichEdit& Holder, TDevice& Target, const TRect& Rc, int From,
                           int To) {
  QImage img(1100, 850, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  TPainterDevice render(&p, TDeviceCaps::ForSurface(1100, 850, 100));
  TFormatRange r{&render, &Target, Rc, Rc, {From, To}};
  Holder.FormatRange(true, &r);
  p.end();
  return img;
}
