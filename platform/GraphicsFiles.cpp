// Pictures in their own file formats, and the icon picture. Every reader
// finds the picture's length from its own header or markers first and checks
// it against what the stream holds, so a damaged length never reads past the
// end or allocates what it claims.
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "Graphics.h"
#include "QtBridge.h"

namespace {

int64_t Remaining(TStream& Stream) {
  return std::max<int64_t>(0, Stream.Size() - Stream.Position());
}

uint32_t Le32(const std::string& B, size_t At) {
  return static_cast<uint32_t>(static_cast<uint8_t>(B[At])) |
         static_cast<uint32_t>(static_cast<uint8_t>(B[At + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(B[At + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(B[At + 3])) << 24;
}

uint16_t Le16(const std::string& B, size_t At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(B[At]) | static_cast<uint8_t>(B[At + 1]) << 8);
}

// Reads Count bytes at the current position without moving it.
std::string Peek(TStream& Stream, int64_t Count) {
  std::string bytes(static_cast<size_t>(Count), '\0');
  const int64_t pos = Stream.Position();
  const int64_t got = Stream.Read(bytes.data(), Count);
  Stream.SetPosition(pos);
  bytes.resize(static_cast<size_t>(std::max<int64_t>(0, got)));
  return bytes;
}

std::string Take(TStream& Stream, int64_t Count) {
  std::string bytes(static_cast<size_t>(Count), '\0');
  Stream.ReadBuffer(bytes.data(), Count);
  return bytes;
}

void WriteBytes(TStream& Stream, const QByteArray& Bytes) {
  Stream.WriteBuffer(Bytes.constData(), Bytes.size());
}

// The picture in Bytes; a null image when it cannot be read. A picture whose
// header declares more than a sane size fails with TooLarge before its
// pixels are made.
QImage Decode(const std::string& Bytes, const char* Format, const char* TooLarge) {
  QByteArray data = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, Format);
  reader.setDecideFormatFromContent(false);
  const QSize declared = reader.size();
  if (declared.isValid() && !PictureSizeFits(declared.width(), declared.height()))
    throw EInvalidGraphic(TooLarge);
  QImage image = reader.read();
  if (!PictureSizeFits(image.width(), image.height())) throw EInvalidGraphic(TooLarge);
  return image;
}

// The length of the JPEG data at the start of Bytes, with its end marker;
// 0 when there is no complete JPEG picture.
size_t JpegLength(const std::string& B) {
  auto at = [&](size_t i) { return static_cast<uint8_t>(B[i]); };
  if (B.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return 0;
  size_t i = 2;
  while (i < B.size()) {
    if (at(i) != 0xFF) return 0;
    while (i < B.size() && at(i) == 0xFF) ++i;  // fill bytes
    if (i >= B.size()) return 0;
    const uint8_t marker = at(i++);
    if (marker == 0xD9) return i;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (i + 2 > B.size()) return 0;
    const size_t length = static_cast<size_t>(at(i) << 8 | at(i + 1));
    if (length < 2 || i + length > B.size()) return 0;
    i += length;
    if (marker != 0xDA) continue;
    // Entropy-coded data runs to the next marker that is neither a stuffed
    // zero nor a restart marker.
    while (i + 1 < B.size() &&
           !(at(i) == 0xFF && at(i + 1) != 0 && !(at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7)))
      ++i;
    if (i + 1 >= B.size()) return 0;
  }
  return 0;
}

}  // namespace

// ---- Metafile ------------------------------------------------------------------

void TMetafile::SaveToStream(TStream& Stream) const {
  // A drawing list becomes its picture only now.
  const QPicture& picture = FData->PictureOf();
  const QByteArray data =
      FData->Recorded ? QByteArray(picture.data(), static_cast<qsizetype>(picture.size()))
                      : QByteArray();
  const int32_t header[3] = {FWidth, FHeight, static_cast<int32_t>(data.size())};
  Stream.WriteBuffer(header, sizeof header);
  WriteBytes(Stream, data);
}

void TMetafile::LoadFromStream(TStream& Stream) {
  const std::string head = Peek(Stream, 12);
  if (head.size() < 12) throw EInvalidGraphic("Metafile is not valid");
  const auto width = static_cast<int32_t>(Le32(head, 0));
  const auto height = static_cast<int32_t>(Le32(head, 4));
  const auto length = static_cast<int32_t>(Le32(head, 8));
  if (width < 0 || height < 0 || length < 0 || length > Remaining(Stream) - 12)
    throw EInvalidGraphic("Metafile is not valid");
  if (!PictureSizeFits(width, height)) throw EInvalidGraphic("Metafile is too large");
  Stream.Seek(12, soCurrent);
  const std::string data = Take(Stream, length);
  QPicture picture;
  if (length > 0) picture.setData(data.data(), static_cast<uint>(data.size()));
  FData->Picture = picture;
  FData->List.reset();
  FData->PictureMade = false;
  FData->Recorded = length > 0;
  FWidth = width;
  FHeight = height;
}

// ---- Bitmap --------------------------------------------------------------------

void TBitmap::SaveToStream(TStream& Stream) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "BMP");
  if (!writer.write(FData->Pixels())) throw EInvalidGraphic("Bitmap image is not valid");
  WriteBytes(Stream, bytes);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  const std::string head = Peek(Stream, 14);
  constexpr uint32_t MinSize = 14 + 12;  // file header and the smallest info header
  if (head.size() < 14 || head[0] != 'B' || head[1] != 'M')
    throw EInvalidGraphic("Bitmap image is not valid");
  const uint32_t size = Le32(head, 2);
  if (size < MinSize || size > static_cast<uint64_t>(Remaining(Stream)))
    throw EInvalidGraphic("Bitmap image is not valid");
  const QImage image = Decode(Take(Stream, size), "BMP", "Bitmap image is too large");
  if (image.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  FData->Pixels() = image.convertToFormat(QImage::Format_RGB32);
}

// ---- JPEG ----------------------------------------------------------------------

void TJPEGImage::SaveToStream(TStream& Stream) const {
  if (Empty()) throw EInvalidGraphic("JPEG image is empty");
  Stream.WriteBuffer(FSource.data(), static_cast<int64_t>(FSource.size()));
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  const int64_t pos = Stream.Position();
  const std::string rest = Peek(Stream, Remaining(Stream));
  const size_t length = JpegLength(rest);
  if (length == 0) throw EInvalidGraphic(PlatformMessages::JpegError);
  LoadFromData(rest.substr(0, length));
  Stream.SetPosition(pos + static_cast<int64_t>(length));
}

// ---- Icon ----------------------------------------------------------------------

struct TIcon::TData {
  QImage Image;  // ARGB32
  std::string Source;
};

TIcon::TIcon() : FData(std::make_unique<TData>()) {}
TIcon::~TIcon() = default;

int TIcon::Width() const {
  return FData->Image.width();
}
int TIcon::Height() const {
  return FData->Image.height();
}
bool TIcon::Empty() const {
  return FData->Image.isNull();
}

void TIcon::LoadFromData(const std::string& Data) {
  const QImage image = Decode(Data, "ICO", "Icon image is too large");
  if (image.isNull()) throw EInvalidGraphic("Icon image is not valid");
  FData->Image = image.convertToFormat(QImage::Format_ARGB32);
  FData->Source = Data;
}

void TIcon::Draw(TCanvas& Canvas, const TRect& R) const {
  // A mask, white where the icon is clear, and the colours, black there: the
  // device keeps the background under the clear part.
  const QImage& icon = FData->Image;
  TBitmap mask, colours;
  mask.SetSize(icon.width(), icon.height());
  colours.SetSize(icon.width(), icon.height());
  QImage& m = TPictureAccess::Pixels(mask);
  QImage& c = TPictureAccess::Pixels(colours);
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb p = icon.pixel(x, y);
      const bool opaque = qAlpha(p) >= 128;
      m.setPixel(x, y, opaque ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      c.setPixel(x, y, opaque ? (p | 0xFF000000u) : qRgb(0, 0, 0));
    }
  Canvas.Handle()->StretchMasked(R, colours, mask);
}

void TIcon::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TIcon*>(Source);
  if (!src) return TPersistent::Assign(Source);
  FData->Image = src->FData->Image;
  FData->Source = src->FData->Source;
}

void TIcon::SaveToStream(TStream& Stream) const {
  if (Empty()) throw EInvalidGraphic("Icon image is empty");
  Stream.WriteBuffer(FData->Source.data(), static_cast<int64_t>(FData->Source.size()));
}

void TIcon::LoadFromStream(TStream& Stream) {
  const std::string head = Peek(Stream, 6);
  if (head.size() < 6 || Le16(head, 0) != 0 || Le16(head, 2) != 1 || Le16(head, 4) == 0)
    throw EInvalidGraphic("Icon image is not valid");
  const uint16_t count = Le16(head, 4);
  const int64_t available = Remaining(Stream);
  const int64_t directory = 6 + 16 * static_cast<int64_t>(count);
  if (directory > available) throw EInvalidGraphic("Icon image is not valid");
  const std::string dir = Peek(Stream, directory);
  int64_t end = directory;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * static_cast<size_t>(i);
    end =
        std::max<int64_t>(end, static_cast<int64_t>(Le32(dir, entry + 12)) + Le32(dir, entry + 8));
  }
  if (end > available) throw EInvalidGraphic("Icon image is not valid");
  LoadFromData(Take(Stream, end));
}
