#include "CupsPrinters.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <map>

#include "QtBridge.h"

namespace {

const char* PwgMedia(int16_t Paper) {
  switch (Paper) {
    case DMPAPER_LEGAL:
      return "na_legal_8.5x14in";
    case DMPAPER_A4:
      return "iso_a4_210x297mm";
    case DMPAPER_A3:
      return "iso_a3_297x420mm";
    case DMPAPER_A5:
      return "iso_a5_148x210mm";
    default:
      return "na_letter_8.5x11in";
  }
}

class TCupsPrinterDriver : public TPrinterDriver {
 public:
  TCupsPrinterDriver(std::string AName, std::string AUri, bool SupportsQuality)
      : FName(std::move(AName)), FUri(std::move(AUri)) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(FName));
    FDefaults.dmDeviceName = FName;
    FDefaults.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    FDefaults.dmPaperSize = PaperCodeOf(info.defaultPageSize());
    if (info.supportedColorModes().contains(QPrinter::Color)) {
      FDefaults.dmFields |= DM_COLOR;
      FDefaults.dmColor =
          info.defaultColorMode() == QPrinter::GrayScale ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    } else {
      FDefaults.dmColor = DMCOLOR_MONOCHROME;
    }
    const auto duplex = info.supportedDuplexModes();
    if (duplex.contains(QPrinter::DuplexLongSide) || duplex.contains(QPrinter::DuplexShortSide))
      FDefaults.dmFields |= DM_DUPLEX;
    if (SupportsQuality) FDefaults.dmFields |= DM_PRINTQUALITY;
  }

  std::string Name() const override { return FName; }
  std::string DriverName() const override { return "cups"; }
  std::string Port() const override { return FUri; }
  TDevMode DefaultDevMode() const override { return FDefaults; }

  TDeviceCaps Caps(const TDevMode& Mode) const override {
    const auto key = std::make_pair(Mode.dmPaperSize, Mode.dmOrientation);
    auto it = FCaps.find(key);
    if (it != FCaps.end()) return it->second;
    // The queue's printable area for that paper, from its driver.
    QPrinter qp(QPrinter::HighResolution);
    qp.setPrinterName(ToQString(FName));
    double w, h;
    PaperInches(Mode.dmPaperSize, w, h);
    qp.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Inch, QString(), QPageSize::FuzzyMatch));
    qp.setPageOrientation(QPageLayout::Portrait);
    const QMarginsF m = qp.pageLayout().margins(QPageLayout::Inch);
    int dpi = qp.resolution();
    if (dpi < 72 || dpi > 2400) dpi = 600;
    TDeviceCaps caps = SheetCaps(Mode, dpi, m.left(), m.top(), m.right(), m.bottom());
    FCaps.emplace(key, caps);
    return caps;
  }

  std::unique_ptr<TPrintJob> StartDoc(const std::string& Title, const TDevMode& Mode) override {
    QTemporaryFile tmp(QDir::tempPath() + "/kerfline-job-XXXXXX.pdf");
    tmp.setAutoRemove(false);
    if (!tmp.open()) throw EPrinter("Cannot create a file for the print job");
    const std::string file = FromQString(tmp.fileName());
    tmp.close();
    const std::string queue = FName;
    const uint32_t fields = FDefaults.dmFields;
    return StartPdfJob(file, Title, Mode, *this,
                       [queue, Title, Mode, fields](const std::string& Pdf) {
                         Submit(queue, Title, Mode, fields, Pdf);
                         QFile::remove(ToQString(Pdf));
                       });
  }

 private:
  static void Submit(const std::string& Queue, const std::string& Title, const TDevMode& Mode,
                     uint32_t Fields, const std::string& Pdf) {
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : CupsJobOptions(Mode, Fields))
      count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, Queue.c_str(), Pdf.c_str(),
                       Title.empty() ? "Kerfline pattern" : Title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job == 0) throw EPrinter("Printing to " + Queue + " failed: " + cupsLastErrorString());
  }

  std::string FName, FUri;
  TDevMode FDefaults;
  mutable std::map<std::pair<int16_t, int16_t>, TDeviceCaps> FCaps;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> CupsJobOptions(const TDevMode& Mode,
                                                                uint32_t Fields) {
  std::vector<std::pair<std::string, std::string>> o;
  o.emplace_back("copies", std::to_string(std::max<int>(1, Mode.dmCopies)));
  o.emplace_back("media", PwgMedia(Mode.dmPaperSize));
  // Each page of the PDF already has its own orientation; portrait asks
  // CUPS to take the pages as they are instead of turning them again.
  o.emplace_back("orientation-requested", "3");
  o.emplace_back("print-scaling", "none");
  o.emplace_back("print-color-mode",
                 (Fields & DM_COLOR) && Mode.dmColor == DMCOLOR_COLOR ? "color" : "monochrome");
  if (Fields & DM_DUPLEX)
    o.emplace_back("sides", Mode.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                            : Mode.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                                : "one-sided");
  if (Fields & DM_PRINTQUALITY)
    o.emplace_back("print-quality", Mode.dmPrintQuality == DMRES_HIGH     ? "5"
                                    : Mode.dmPrintQuality == DMRES_MEDIUM ? "4"
                                                                          : "3");
  return o;
}

std::vector<TCupsQueue> CupsQueues() {
  std::vector<TCupsQueue> queues;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    cups_dest_t* d = &dests[i];
    if (d->instance) continue;
    const char* uri = cupsGetOption("device-uri", d->num_options, d->options);
    bool quality = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
      quality = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, d, info, CUPS_PRINT_QUALITY, nullptr);
      cupsFreeDestInfo(info);
    }
    queues.push_back({std::make_unique<TCupsPrinterDriver>(d->name, uri ? uri : "cups", quality),
                      d->is_default != 0});
  }
  cupsFreeDests(count, dests);
  return queues;
}
