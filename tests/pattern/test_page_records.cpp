// A job's pages written to a stream: the records of their objects are the
// bytes the program has always written, whether or not the pane has shown
// the pages (which plays their drawing lists) or a printer has had them.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <string>

#include "PainterDevice.h"
#include "PatternShapes.h"
#include "PatternSheets.h"
#include "PvPreview.h"
#include "PvRtfPreview.h"
#include "TestSupport.h"

using namespace Pattern;

namespace {

class PageRecords : public TPatternShapes {};

// Every object's record of every page, one after the other.
std::string Records(TPvPreview& Preview) {
  TStringStream s;
  for (int n = 1; n <= Preview.NumPages(); ++n) {
    TPvPage* page = Preview.GetPage(n);
    for (int i = 0; i < page->ObjectCount(); ++i) page->Objects(i)->SaveToStream(s);
  }
  return s.DataString();
}

std::string Sha256(const std::string& Bytes) {
  return QCryptographicHash::hash(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

}  // namespace

TEST_F(PageRecords, AJobsPagesAreWrittenAsTheyAlwaysWere) {
  TSimulatedPrinters printers;
  TPvPreview preview(nullptr);
  preview.SetOrientation(pvLandscape);
  preview.SetPaperSize(Letter);
  TPvRtfPreview rtf(nullptr);
  rtf.SetPreview(&preview);
  const TPatternShape shape = Shape(".BARTHOLOMEW/", 200);
  const TSheetPlan plan = PlanSheets(shape, FrameOf(preview, rtf));
  ASSERT_EQ(plan.Count(), 3);
  PlaceSheets(preview, shape, plan);

  // Shown first: every page's picture recorded and played as the pane
  // plays it, at the pane's zoom.
  for (int n = 1; n <= preview.NumPages(); ++n) {
    TMetafile* picture = preview.GetPage(n)->Picture();
    QImage pane(220, 170, QImage::Format_RGB32);
    pane.fill(Qt::white);
    QPainter p(&pane);
    {
      TPainterDevice device(&p, TDeviceCaps::ForSurface(pane.width(), pane.height(), 96));
      TCanvas canvas(&device);
      canvas.StretchDraw(Rect(0, 0, pane.width(), pane.height()), picture);
      canvas.SetDevice(nullptr);
    }
    p.end();
    int ink = 0;
    for (int y = 0; y < pane.height(); ++y)
      for (int x = 0; x < pane.width(); ++x) ink += qGray(pane.pixel(x, y)) < 128;
    EXPECT_GT(ink, 50) << "page " << n << " shows its part of the pattern";
  }
  const std::string shown = Records(preview);
  // The records as written before the pages were kept as drawing lists (the
  // same job written by that code): their length and digest.
  EXPECT_EQ(shown.size(), 26294u);
  EXPECT_EQ(Sha256(shown), "80cac0fdc66ae369af5444975785ebe1fa199b336c68bb22cdc3a52032876d01");
  // Written again, nothing differs: writing records no state of its own.
  EXPECT_EQ(Records(preview), shown);
}
