// One repaint of the preview control showing a page whose pictures are
// cached (what every keystroke costs once the page is laid out), beside a
// plain widget that paints the same two pictures stretched. The control
// should stay within 1.5 times the plain widget.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QWidget>

#include "ControlPeers.h"
#include "PainterDevice.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvRtfFuncs.h"
#include "QtBridge.h"

namespace {

constexpr int Width = 400, Height = 300;

// The program's preview: Letter landscape, zoom 20, gutter 3, a rich-text
// range, a header caption, margins, printer margins and the shadow.
struct TShownPreview {
  TShownPreview() {
    preview.SetColor(clSilver);
    preview.SetGutter(3);
    preview.SetPaperSize(Letter);
    preview.SetOrientation(pvLandscape);
    preview.SetBounds(0, 0, Width, Height);
    preview.Margins()->SetVisible(true);
    preview.Margins()->SetShowPrinterMargins(true);
    preview.Shadow()->SetWidth(3);
    preview.Header()->SetVisible(true);
    preview.Header()->CaptionCenter()->SetCaption("Page {PAGE} of {NUMPAGES}");
    preview.BeginUpdate();
    TPvRtfInformation* info = preview.RtfInformation();
    auto owned = NewRichEdit();
    TCustomRichEdit* holder = owned.get();
    info->AdoptRichEdit(std::move(owned));
    LoadRtfText(holder, "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\qc\\f0\\fs240 .ADAM/\\par}");
    info->AddOffset({}, 1, 0, -1, 1, 1);
    preview.Canvas()->Page()->SetStale(true);
    preview.EndUpdate();  // lays out: the pictures are drawn now, once
    window.resize(Width, Height);
    widget = EmbedControl(&preview, &window);
    window.show();
    QCoreApplication::processEvents();
  }
  TPvPreview preview{nullptr};
  QWidget window;
  QWidget* widget = nullptr;
};

// Paints the background and the two pictures stretched onto the paper.
class TPlainWidget : public QWidget {
 public:
  TPlainWidget(const QPicture* Rtf, QSize RtfSize, const QPicture* Page, QSize PageSize, QRect R)
      : FRtf(Rtf), FPage(Page), FRtfSize(RtfSize), FPageSize(PageSize), FRect(R) {
    resize(Width, Height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::lightGray);
    for (auto [picture, size] : {std::pair{FRtf, FRtfSize}, std::pair{FPage, FPageSize}}) {
      p.save();
      p.translate(FRect.topLeft());
      p.scale(qreal(FRect.width()) / size.width(), qreal(FRect.height()) / size.height());
      p.drawPicture(0, 0, *picture);
      p.restore();
    }
  }

 private:
  const QPicture *FRtf, *FPage;
  QSize FRtfSize, FPageSize;
  QRect FRect;
};

TShownPreview* Shown = nullptr;

void BM_PreviewRepaint(benchmark::State& state) {
  QImage target(Width, Height, QImage::Format_RGB32);
  for (auto _ : state) {
    Shown->widget->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PreviewRepaint);

void BM_PlainWidgetTwoPictures(benchmark::State& state) {
  TPvPage* page = Shown->preview.GetPage(1);
  const TMetafile* rtf = page->RtfPictureData();
  const TMetafile* pic = page->PictureData();
  const TRect paper = Shown->preview.PaperImage()->PaperRect();
  const QRect r(Shown->preview.PaperImage()->Left() + paper.Left,
                Shown->preview.PaperImage()->Top() + paper.Top, paper.Width(), paper.Height());
  TPlainWidget plain(&TPictureAccess::Picture(*rtf), QSize(rtf->Width(), rtf->Height()), &TPictureAccess::Picture(*pic),
                     QSize(pic->Width(), pic->Height()), r);
  QImage target(Width, Height, QImage::Format_RGB32);
  for (auto _ : state) {
    plain.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PlainWidgetTwoPictures);

// The breakdown: the paper image alone (paper, pictures, frame, shadow,
// margin lines), and the two pictures alone on the same surface.
void BM_PaperImageOnly(benchmark::State& state) {
  TPvPaperImage* img = Shown->preview.PaperImage();
  QImage target(img->Width(), img->Height(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    TPainterDevice dev(&p, TDeviceCaps::ForSurface(target.width(), target.height(), 96));
    img->PaintTo(&dev);
  }
}
BENCHMARK(BM_PaperImageOnly);

void BM_PicturesOnly(benchmark::State& state) {
  TPvPage* page = Shown->preview.GetPage(1);
  const TMetafile* rtf = page->RtfPictureData();
  const TMetafile* pic = page->PictureData();
  TPvPaperImage* img = Shown->preview.PaperImage();
  QImage target(img->Width(), img->Height(), QImage::Format_RGB32);
  const TRect paper = img->PaperRect();
  for (auto _ : state) {
    QPainter p(&target);
    for (const TMetafile* m : {rtf, pic}) {
      p.save();
      p.translate(paper.Left, paper.Top);
      p.scale(qreal(paper.Width()) / m->Width(), qreal(paper.Height()) / m->Height());
      p.drawPicture(0, 0, TPictureAccess::Picture(*m));
      p.restore();
    }
  }
}
BENCHMARK(BM_PicturesOnly);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallControlPeers();
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  drivers.push_back(
      std::make_unique<TSimulatedPrinterDriver>("Simulated", TSimulatedPrinterDriver::Letter600()));
  Printer()->SetDrivers(std::move(drivers));
  int status = 0;
  {
    TShownPreview shown;
    Shown = &shown;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Shown = nullptr;
  }
  Printer()->SetDrivers({});
  return status;
}
