// A recorded metafile keeps its drawing as a list: played, it leaves the
// pixels the same drawing recorded as a picture leaves; written, it gives
// the bytes that picture gives; and drawing it makes no picture at all.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <functional>

#include "Graphics.h"
#include "PainterDevice.h"
#include "QtBridge.h"
#include "RangePainting.h"
#include "RecordingDevice.h"
#include "RichEdit.h"

namespace {

constexpr int W = 240, H = 160;

// Every kind of call a page makes: fills, outlines, shapes with patterned
// pens and hatched brushes, text placed and boxed, text as a filled path,
// a bitmap, and drawing under a clip of its own.
void Sample(TCanvas& C) {
  C.Brush()->SetColor(clYellow);
  C.FillRect(Rect(5, 5, 80, 40));
  C.Pen()->SetColor(clBlue);
  C.Brush()->SetStyle(bsClear);
  C.Rectangle(10, 50, 120, 150);
  C.Brush()->SetStyle(bsDiagCross);
  C.Brush()->SetColor(clGreen);
  C.Ellipse(130, 10, 230, 70);
  C.Pen()->SetStyle(psDash);
  C.Polyline({Point(10, 155), Point(120, 100), Point(230, 155)});
  C.Pen()->SetStyle(psSolid);
  C.Pen()->SetWidth(3);
  C.RoundRect(130, 80, 230, 150, 20, 20);
  C.Pen()->SetWidth(1);
  C.Brush()->SetStyle(bsClear);
  C.Font()->SetName("DejaVu Sans");
  C.Font()->SetHeight(-18);
  C.Font()->SetColor(clBlack);
  C.TextOut(15, 60, "Kerf 1:1");
  TRect box = Rect(15, 90, 115, 140);
  C.Handle()->DrawText("boxed text that wraps", box, DT_WORDBREAK);
  C.Handle()->BeginPath();
  C.Handle()->TextOut(140, 95, "Path");
  C.Handle()->EndPath();
  C.Brush()->SetStyle(bsSolid);
  C.Brush()->SetColor(clMaroon);
  C.Handle()->FillPath();
  TBitmap bmp;
  bmp.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixel(x, y, (x + y) % 2 ? clRed : clNavy);
  C.StretchDraw(Rect(90, 10, 122, 42), &bmp);
  HRGN clip = CreateRectRgn(160, 120, 200, 140);
  C.Handle()->SelectClipRgn(clip);
  DeleteObject(clip);
  C.Brush()->SetColor(clFuchsia);
  C.FillRect(Rect(0, 0, W, H));
  C.Handle()->SelectClipRgn(0);
}

// The sample as a drawing list (how a metafile canvas records now).
std::unique_ptr<TMetafile> Listed() {
  auto mf = std::make_unique<TMetafile>();
  mf->SetWidth(W);
  mf->SetHeight(H);
  TMetafileCanvas c(mf.get(), nullptr);
  Sample(c);
  return mf;
}

// The sample recorded straight into a picture, as a metafile canvas used to
// record it: a painter device on a picture with the canvas's measures.
std::unique_ptr<TMetafile> Pictured() {
  auto mf = std::make_unique<TMetafile>();
  mf->SetWidth(W);
  mf->SetHeight(H);
  TDeviceCaps caps = TDeviceCaps::Screen();
  caps.PhysicalOffsetX = caps.PhysicalOffsetY = 0;
  caps.PhysicalWidth = caps.HorzRes = W;
  caps.PhysicalHeight = caps.VertRes = H;
  TMetafile::TData& data = TPictureAccess::Data(*mf);
  QPainter painter(&data.Picture);
  {
    TPainterDevice device(&painter, caps);
    TCanvas canvas(&device);
    Sample(canvas);
    canvas.SetDevice(nullptr);
  }
  painter.end();
  data.Recorded = true;
  return mf;
}

QImage Played(const TMetafile& Mf, const TRect& R, int Width, int Height) {
  QImage img(Width, Height, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  {
    TPainterDevice device(&p, TDeviceCaps::ForSurface(Width, Height, 96));
    TCanvas canvas(&device);
    canvas.StretchDraw(R, &Mf);
    canvas.SetDevice(nullptr);
  }
  p.end();
  return img;
}

// Pixels where the two differ by more than antialiasing's grey.
int Different(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 96 || std::abs(qGreen(a) - qGreen(b)) > 96 ||
          std::abs(qBlue(a) - qBlue(b)) > 96)
        ++n;
    }
  return n;
}

std::string Saved(const TMetafile& Mf) {
  TStringStream s;
  Mf.SaveToStream(s);
  return s.DataString();
}

}  // namespace

// The sample drawn straight onto an image.
QImage Direct() {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  {
    TPainterDevice device(&p, TDeviceCaps::ForSurface(W, H, 96));
    TCanvas canvas(&device);
    Sample(canvas);
    canvas.SetDevice(nullptr);
  }
  p.end();
  return img;
}

TEST(DrawingList, PlaysAsThePictureOfTheSameDrawingDoes) {
  const auto listed = Listed();
  const auto pictured = Pictured();
  struct TCase {
    const char* Name;
    TRect Target;
    int Width, Height;
  } cases[] = {
      {"one to one", Rect(0, 0, W, H), W, H},
      {"enlarged", Rect(10, 10, 10 + W * 5 / 2, 10 + H * 5 / 2), W * 3, H * 3},
      {"shrunk as the pane shows a page", Rect(3, 3, 3 + W * 3 / 10, 3 + H * 3 / 10), 80, 60},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage a = Played(*listed, c.Target, c.Width, c.Height);
    const QImage b = Played(*pictured, c.Target, c.Width, c.Height);
    QImage blank(a.size(), a.format());
    blank.fill(Qt::white);
    EXPECT_GT(Different(a, blank), c.Width * c.Height / 40) << "something is drawn";
    if (c.Width == W) {
      // One to one it is exactly the drawing made straight on the image (the
      // picture is not: its boxed text comes out a pixel off).
      EXPECT_EQ(Different(a, Direct()), 0);
    } else {
      // Stretched, only antialiasing and that boxed text may differ from the
      // picture: a few edge pixels, never a shape.
      EXPECT_LE(Different(a, b), c.Width * c.Height / 100);
    }
  }
}

TEST(DrawingList, DrawingMakesNoPictureAndWritingMakesOneThatDrawsTheSame) {
  // Recording asks the list's device for its measures: every one is
  // answered without a complaint (each would be a line on the console per
  // keystroke).
  static int warnings = 0;
  warnings = 0;
  const QtMessageHandler before = qInstallMessageHandler(
      [](QtMsgType Type, const QMessageLogContext&, const QString&) {
        if (Type != QtDebugMsg && Type != QtInfoMsg) ++warnings;
      });
  const auto listed = Listed();
  qInstallMessageHandler(before);
  EXPECT_EQ(warnings, 0);
  const TMetafile::TData& data = TPictureAccess::Data(*listed);
  ASSERT_TRUE(data.List);
  EXPECT_GT(data.List->Size(), 10u);
  Played(*listed, Rect(0, 0, W, H), W, H);
  EXPECT_TRUE(data.List) << "played from the list";
  EXPECT_EQ(data.Picture.size(), 0u) << "no picture made to draw";

  // Written, it is a picture record of the same size and layout as one
  // recorded as a picture; read back, it draws as the list did (played
  // through the picture, whose boxed text may sit a pixel off).
  const std::string written = Saved(*listed);
  EXPECT_TRUE(data.List) << "still drawn from the list";
  const std::string pictured = Saved(*Pictured());
  ASSERT_GT(written.size(), 12u);
  EXPECT_EQ(written.substr(0, 8), pictured.substr(0, 8)) << "width and height";
  EXPECT_EQ(written.substr(12, 4), pictured.substr(12, 4)) << "a picture";
  EXPECT_EQ(written.substr(18, 2), pictured.substr(18, 2)) << "its format";
  TStringStream s;
  s.WriteBuffer(written.data(), static_cast<int64_t>(written.size()));
  s.SetPosition(0);
  TMetafile read;
  read.LoadFromStream(s);
  EXPECT_EQ(s.Position(), static_cast<int64_t>(written.size()));
  EXPECT_LE(Different(Played(read, Rect(0, 0, W, H), W, H), Direct()), W * H / 50);
}

// Rich text is drawn by its layout straight on the painter, in fonts given in
// points and measured for the printer: the list plays it at the size it had.
TEST(DrawingList, RichTextPlaysAsItWasDrawn) {
  TRichEdit holder;
  holder.Font()->SetName("DejaVu Serif");
  holder.Font()->SetSize(28);
  holder.SetText("Kerfline cuts a fretwork pattern, and the scroll saw follows it.");
  // Letter landscape, measured at 600 dpi and drawn at 100, as page pictures are.
  TRecordingDevice measuring(TDeviceCaps::ForSurface(6600, 5100, 600));
  auto twips = [](int Dots) { return static_cast<int>(Round(Dots * 1440.0L / 600)); };
  const TRect rc = {twips(472), twips(600), twips(6600 - 472), twips(5100 - 600)};
  const QImage direct = PaintedRange(holder, measuring, rc, 0, -1);

  TMetafile mf;
  mf.SetWidth(1100);
  mf.SetHeight(850);
  {
    TRecordingDevice reference(TDeviceCaps::ForSurface(1100, 850, 100));
    TMetafileCanvas canvas(&mf, &reference);
    TFormatRange r{canvas.Handle(), &measuring, rc, rc, {0, -1}};
    holder.FormatRange(true, &r);
  }
  ASSERT_TRUE(TPictureAccess::Data(mf).List);
  const QImage played = Played(mf, Rect(0, 0, 1100, 850), 1100, 850);
  QImage blank(played.size(), played.format());
  blank.fill(Qt::white);
  EXPECT_GT(Different(direct, blank), 2000) << "the text is drawn";

  EXPECT_EQ(Different(played, direct), 0) << "the same face, size and places";
}
