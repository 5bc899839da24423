// Shows the preview control in a window with a landscape Letter page holding
// a rich-text range, margins, printer margins and the shadow, for looking at
// under a real display: preview_demo [zoom].
#include <QApplication>
#include <QWidget>

#include <cstdlib>

#include "ControlPeers.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvRtfFuncs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallControlPeers();
  // A Letter printer with a quarter-inch unprintable edge, so the printer
  // margins show apart from the paper's edge.
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  drivers.push_back(
      std::make_unique<TSimulatedPrinterDriver>("Simulated", TSimulatedPrinterDriver::Letter600()));
  Printer()->SetDrivers(std::move(drivers));
  {
    TPvPreview preview(nullptr);
    preview.SetColor(clSilver);
    preview.SetGutter(3);
    preview.SetPaperSize(Letter);
    preview.SetOrientation(pvLandscape);
    preview.SetZoom(argc > 1 ? std::atoi(argv[1]) : 20);
    preview.Margins()->SetVisible(true);
    preview.Margins()->SetShowPrinterMargins(true);
    preview.Shadow()->SetWidth(3);
    preview.HorzScrollBar()->SetVisible(false);
    preview.VertScrollBar()->SetVisible(false);

    preview.BeginUpdate();
    TPvRtfInformation* info = preview.RtfInformation();
    auto owned = NewRichEdit();
    TCustomRichEdit* holder = owned.get();
    info->AdoptRichEdit(std::move(owned));
    LoadRtfText(holder,
                "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red200\\green0\\blue0;}"
                "\\qc\\f0\\fs240\\cf1 .ADAM/\\par}");
    info->AddOffset({}, 1, 0, -1, 1, 1);
    preview.Canvas()->Page()->SetStale(true);
    preview.EndUpdate();

    QWidget window;
    window.setWindowTitle("Preview");
    const int w = 400 + (preview.Zoom() - 20) * 11, h = 300 + (preview.Zoom() - 20) * 8;
    window.resize(w, h);
    preview.SetBounds(0, 0, w, h);
    EmbedControl(&preview, &window);
    window.show();
    app.exec();
  }
  Printer()->SetDrivers({});
  return 0;
}
