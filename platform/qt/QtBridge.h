// Conversions between the platform's types and Qt's, and the Qt data behind
// pictures. For the platform's own sources, widgets and tests; the engine does
// not include it.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPicture>
#include <QRect>
#include <QString>

#include <memory>
#include <string>

#include "DrawingList.h"
#include "Gdi.h"
#include "Graphics.h"

class QPainter;
class TPainterDevice;

QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);
QString ToQString(const std::string& Text);
std::string FromQString(const QString& Text);
// The Qt font for a device font description. A face that is not installed
// falls back through the system's font substitution.
QFont ToQFont(const TLogFont& Font);
// A device mode's paper and Qt's page sizes.
void SetPaperOf(TDevMode& Mode, const QPageSize& Size);
QPageSize PageSizeOf(const TDevMode& Mode);
// A rectangle with exclusive right and bottom edges.
inline QRect ToQRect(const TRect& R) {
  return QRect(R.Left, R.Top, R.Width(), R.Height());
}

// A recorded metafile keeps what was drawn as a drawing list, played
// straight onto the painter it is drawn on; its picture is made from the
// list only when asked for (a stream written). A metafile read from a
// stream, or recorded as a picture, has its picture and no list.
struct TMetafile::TData {
  QPicture Picture;
  bool Recorded = false;
  std::shared_ptr<const TDrawingList> List;
  bool PictureMade = false;  // Picture holds the list's picture
  // The picture, made from the list first when there is one. The list stays
  // what is drawn.
  const QPicture& PictureOf() {
    if (List && !PictureMade) {
      Picture = List->ToPicture();
      PictureMade = true;
    }
    return Picture;
  }
};

struct TBitmap::TData {
  QImage Image{0, 0, QImage::Format_RGB32};
  std::unique_ptr<QPainter> Painter;
  std::unique_ptr<TPainterDevice> Device;
  // Made once and kept: callers hold on to it across painting's end.
  std::unique_ptr<TCanvas> Canvas;
  // Starts painting on the image and gives the canvas its device.
  void BeginPaint();
  // Ends painting so the image can be read or resized; the canvas stays and
  // loses only its device.
  void EndPaint();
  QImage& Pixels() {
    EndPaint();
    return Image;
  }
};

// The Qt data behind pictures, for the platform's own sources.
struct TPictureAccess {
  // Ends the bitmap's painting first, so the pixels are complete.
  static const QImage& Pixels(const TBitmap& Bitmap) { return Bitmap.FData->Pixels(); }
  static QImage& Pixels(TBitmap& Bitmap) { return Bitmap.FData->Pixels(); }
  static const QPicture& Picture(const TMetafile& Metafile) { return Metafile.FData->PictureOf(); }
  static TMetafile::TData& Data(TMetafile& Metafile) { return *Metafile.FData; }
  static const TMetafile::TData& Data(const TMetafile& Metafile) { return *Metafile.FData; }
};
