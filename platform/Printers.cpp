#include "Printers.h"

#include <QApplication>
#include <QFileDialog>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#include "CupsPrinters.h"
#include "MeasuringDevice.h"
#include "PainterDevice.h"
#include "QtBridge.h"
#include "RecordingDevice.h"

// ---- Sheets ------------------------------------------------------------------------

void PaperInches(int16_t PaperCode, double& Width, double& Height) {
  switch (PaperCode) {
    case DMPAPER_LEGAL:
      Width = 8.5, Height = 14;
      break;
    case DMPAPER_A4:
      Width = 210 / 25.4, Height = 297 / 25.4;
      break;
    case DMPAPER_A3:
      Width = 297 / 25.4, Height = 420 / 25.4;
      break;
    case DMPAPER_A5:
      Width = 148 / 25.4, Height = 210 / 25.4;
      break;
    default:
      Width = 8.5, Height = 11;
  }
}

TDeviceCaps SheetCaps(const TDevMode& Mode, int Dpi, double Left, double Top, double Right,
                      double Bottom, TLandscapeTurn Turn) {
  double w, h;
  PaperInches(Mode.dmPaperSize, w, h);
  TDeviceCaps c;
  c.LogPixelsX = c.LogPixelsY = Dpi;
  auto px = [Dpi](double in) { return static_cast<int>(std::lround(in * Dpi)); };
  c.PhysicalWidth = px(w);
  c.PhysicalHeight = px(h);
  c.PhysicalOffsetX = px(Left);
  c.PhysicalOffsetY = px(Top);
  c.HorzRes = c.PhysicalWidth - px(Left) - px(Right);
  c.VertRes = c.PhysicalHeight - px(Top) - px(Bottom);
  if (Mode.dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(c.PhysicalWidth, c.PhysicalHeight);
    std::swap(c.HorzRes, c.VertRes);
    if (Turn == ltPlus90) {
      // The page's top on the sheet's left edge: its left edge is the sheet's bottom.
      c.PhysicalOffsetX = px(Bottom);
      c.PhysicalOffsetY = px(Left);
    } else {
      // The page's top on the sheet's right edge: its left edge is the sheet's top.
      c.PhysicalOffsetX = px(Top);
      c.PhysicalOffsetY = px(Right);
    }
  }
  return c;
}

// ---- Simulated printer ------------------------------------------------------------------

namespace {

// Turns portrait caps for a landscape mode.
TDeviceCaps Oriented(TDeviceCaps C, const TDevMode& Mode) {
  if (Mode.dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(C.PhysicalWidth, C.PhysicalHeight);
    std::swap(C.HorzRes, C.VertRes);
    std::swap(C.PhysicalOffsetX, C.PhysicalOffsetY);
    std::swap(C.LogPixelsX, C.LogPixelsY);
  }
  return C;
}

class TSimulatedJob : public TPrintJob {
 public:
  TSimulatedJob(TSimulatedPrinterDriver::TRecordedJob& Record, bool FailEnd)
      : FRecord(Record), FFailEnd(FailEnd) {
    FRecord.Device->StartPage();
  }
  TDevice* Device() override { return FRecord.Device.get(); }
  void EndDoc() override {
    FRecord.Device->EndPage();
    if (FFailEnd) throw EPrinter("The simulated printer failed to end the job");
    FRecord.Ended = true;
    if (Report) Report({joPrinted, FRecord.Mode.dmDeviceName, "Printed."});
  }
  void Abort() override { FRecord.Aborted = true; }

 private:
  TSimulatedPrinterDriver::TRecordedJob& FRecord;
  bool FFailEnd;
};

}  // namespace

TSimulatedPrinterDriver::TSimulatedPrinterDriver(std::string AName, const TDeviceCaps& PortraitCaps,
                                                 uint32_t Fields)
    : FName(std::move(AName)), FPortrait(PortraitCaps) {
  FDefaults.dmDeviceName = FName;
  FDefaults.dmFields = Fields;
}

TDeviceCaps TSimulatedPrinterDriver::Letter600() {
  TDeviceCaps c;
  c.LogPixelsX = c.LogPixelsY = 600;
  c.PhysicalWidth = 5100;
  c.PhysicalHeight = 6600;
  c.HorzRes = 4800;
  c.VertRes = 6300;
  c.PhysicalOffsetX = c.PhysicalOffsetY = 150;
  return c;
}

TDeviceCaps TSimulatedPrinterDriver::Caps(const TDevMode& Mode) const {
  return Oriented(FPortrait, Mode);
}

std::unique_ptr<TPrintJob> TSimulatedPrinterDriver::StartDoc(const std::string& Title,
                                                             const TDevMode& Mode) {
  if (FailStart) throw EPrinter("The simulated printer failed to open the job");
  Jobs.push_back({Title, Mode, std::make_shared<TRecordingDevice>(Caps(Mode))});
  return std::make_unique<TSimulatedJob>(Jobs.back(), FailEnd);
}

// ---- PDF jobs ------------------------------------------------------------------------------

namespace {

QPageLayout LayoutFor(const TDevMode& Mode) {
  double w, h;
  PaperInches(Mode.dmPaperSize, w, h);
  QPageLayout layout(
      QPageSize(QSizeF(w, h), QPageSize::Inch, QString(), QPageSize::ExactMatch),
      Mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(0, 0, 0, 0));
  layout.setMode(QPageLayout::FullPageMode);
  return layout;
}

// Pages drawn with Qt into a PDF file at the printer's resolution; each page
// takes the size and orientation of the device mode in force when it starts.
class TPdfJobDevice : public TPainterDevice {
 public:
  struct TSurface {
    QPdfWriter Writer;
    QPainter Painter;
    TSurface(const QString& File, const QString& Title, const TDevMode& Mode, int Dpi)
        : Writer(File) {
      Writer.setResolution(Dpi);
      Writer.setTitle(Title);
      Writer.setCreator("Kerfline Pattern Printer");
      Writer.setPageLayout(LayoutFor(Mode));
      if (!Painter.begin(&Writer)) throw EPrinter(FormatMessage(PlatformMessages::CannotWriteFile, FromQString(File)));
    }
  };
  TPdfJobDevice(std::unique_ptr<TSurface> S, const TDeviceCaps& Caps,
                std::function<TDeviceCaps(const TDevMode&)> CapsOf)
      : TPainterDevice(&S->Painter, Caps), FSurface(std::move(S)), FCapsOf(std::move(CapsOf)) {
    SetDeviceOffset(Caps.PhysicalOffsetX, Caps.PhysicalOffsetY);
  }
  ~TPdfJobDevice() override { Close(); }

  int StartPage() override {
    if (FPages++ > 0) FSurface->Writer.newPage();
    Reapply();
    return 1;
  }
  int EndPage() override { return 1; }
  bool ResetDC(const TDevMode& Mode) override {
    FSurface->Writer.setPageLayout(LayoutFor(Mode));
    FCaps = FCapsOf(Mode);
    SetDeviceOffset(FCaps.PhysicalOffsetX, FCaps.PhysicalOffsetY);
    return true;
  }
  void Close() {
    if (FSurface && FSurface->Painter.isActive()) {
      Finish();
      FSurface->Painter.end();
    }
  }

 private:
  std::unique_ptr<TSurface> FSurface;
  std::function<TDeviceCaps(const TDevMode&)> FCapsOf;
  int FPages = 0;
};

class TPdfJob : public TPrintJob {
 public:
  TPdfJob(const std::string& File, const std::string& Title, const TDevMode& Mode,
          const TPrinterDriver& Driver, TPdfJobDone OnDone)
      : FFile(File), FOnDone(std::move(OnDone)) {
    const TDeviceCaps caps = Driver.Caps(Mode);
    auto capsOf = [&Driver](const TDevMode& M) { return Driver.Caps(M); };
    FDevice = std::make_unique<TPdfJobDevice>(
        std::make_unique<TPdfJobDevice::TSurface>(ToQString(File), ToQString(Title), Mode,
                                                  caps.LogPixelsX),
        caps, capsOf);
    FDevice->StartPage();
  }
  TDevice* Device() override { return FDevice.get(); }
  void EndDoc() override {
    FDevice->Close();
    FOnDone(FFile, Report);
  }
  void Abort() override {
    FDevice->Close();
    QFile::remove(ToQString(FFile));
  }

 private:
  std::string FFile;
  TPdfJobDone FOnDone;
  std::unique_ptr<TPdfJobDevice> FDevice;
};

}  // namespace

std::unique_ptr<TPrintJob> StartPdfJob(const std::string& File, const std::string& Title,
                                       const TDevMode& Mode, const TPrinterDriver& Driver,
                                       TPdfJobDone OnDone) {
  return std::make_unique<TPdfJob>(File, Title, Mode, Driver, std::move(OnDone));
}

TDevMode TPdfPrinterDriver::DefaultDevMode() const {
  TDevMode m;
  m.dmDeviceName = PrinterName;
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR;
  return m;
}

TDeviceCaps TPdfPrinterDriver::Caps(const TDevMode& Mode) const {
  return SheetCaps(Mode, 600, 0, 0, 0, 0);  // a file prints to the edge
}

std::unique_ptr<TPrintJob> TPdfPrinterDriver::StartDoc(const std::string& Title,
                                                       const TDevMode& Mode) {
  std::string file = OutputFile;
  if (file.empty()) file = FromQString(qEnvironmentVariable("KERFLINE_PDF_FILE"));
  if (file.empty() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    file = FromQString(QFileDialog::getSaveFileName(QApplication::activeWindow(), "Print to File",
                                                    "pattern.pdf", "PDF files (*.pdf)"));
    if (file.empty()) return nullptr;  // the user chose not to print
  }
  if (file.empty()) throw EPrinter(PlatformMessages::NoPrintFile);
  return StartPdfJob(file, Title, Mode, *this,
                     [](const std::string& File, const TJobReporter& Report) {
                       if (Report) Report({joPrinted, PrinterName, "Saved as " + File + "."});
                     });
}

// ---- The printer ---------------------------------------------------------------------------

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() {
  FCanvas.reset();
  FJob.reset();
}

void TPrinter::EnsureLoaded() {
  if (!FLoaded) LoadSystemPrinters();
}

void TPrinter::LoadSystemPrinters() {
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  drivers.push_back(std::make_unique<TPdfPrinterDriver>());
  int defaultIndex = 0;
  bool server = true;
  std::vector<TCupsQueue> queues = CupsQueues(&server);
  if (!server && !FNoServerSaid) FNoServerNotice = true;
  for (auto& queue : queues) {
    if (queue.IsDefault) defaultIndex = static_cast<int>(drivers.size());
    drivers.push_back(std::move(queue.Driver));
  }
  SetDrivers(std::move(drivers));
  FIndex = FDrivers.empty() ? -1 : defaultIndex;
  SayNoServer();
}

void TPrinter::SayNoServer() {
  if (!FNoServerNotice || !OnJobStatus) return;  // kept until someone listens
  FNoServerNotice = false;
  FNoServerSaid = true;
  OnJobStatus({joToFile, TPdfPrinterDriver::PrinterName,
               "No print server is running: printing goes to a PDF file."});
}

void TPrinter::ReportJobStatus(const TJobStatus& Status) {
  SayNoServer();
  if (OnJobStatus) OnJobStatus(Status);
}

void TPrinter::SetDrivers(std::vector<std::unique_ptr<TPrinterDriver>> Drivers) {
  CheckNotPrinting();
  FLoaded = true;
  FInfo.reset();
  FDrivers = std::move(Drivers);
  FModes.clear();
  for (const auto& d : FDrivers) FModes.push_back(std::make_unique<TDevMode>(d->DefaultDevMode()));
  FIndex = FDrivers.empty() ? -1 : 0;
}

void TPrinter::CheckNotPrinting() const {
  if (FPrinting) throw EPrinter(PlatformMessages::PrintingInProgress);
}

std::vector<std::string> TPrinter::Printers() {
  EnsureLoaded();
  std::vector<std::string> names;
  for (const auto& d : FDrivers) names.push_back(d->Name());
  return names;
}

int TPrinter::PrinterIndex() {
  EnsureLoaded();
  return FIndex;
}

void TPrinter::SetPrinterIndex(int Index) {
  EnsureLoaded();
  CheckNotPrinting();
  if (Index < -1 || Index >= static_cast<int>(FDrivers.size()))
    throw EPrinter(PlatformMessages::PrinterNotValid);
  FIndex = Index;
  if (Index >= 0)
    *FModes[static_cast<size_t>(Index)] = FDrivers[static_cast<size_t>(Index)]->DefaultDevMode();
  FInfo.reset();
}

TPrinterDriver* TPrinter::Driver() {
  EnsureLoaded();
  if (FIndex < 0) throw EPrinter(PlatformMessages::NoDefaultPrinter);
  return FDrivers[static_cast<size_t>(FIndex)].get();
}

TDevMode& TPrinter::CurrentMode() {
  Driver();  // fails without a printer
  return *FModes[static_cast<size_t>(FIndex)];
}

void TPrinter::GetPrinter(std::string& Device, std::string& DriverName, std::string& Port,
                          TDevMode*& DevMode) {
  TPrinterDriver* d = Driver();
  Device = d->Name();
  DriverName = d->DriverName();
  Port = d->Port();
  DevMode = &CurrentMode();
}

void TPrinter::SetPrinter(const std::string& Device, const TDevMode* DevMode) {
  EnsureLoaded();
  CheckNotPrinting();
  int found = -1;
  for (size_t i = 0; i < FDrivers.size(); ++i)
    if (FDrivers[i]->Name() == Device) found = static_cast<int>(i);
  if (found < 0) throw EPrinter(PlatformMessages::PrinterNotValid);
  FIndex = found;
  FInfo.reset();
  TDevMode& mode = *FModes[static_cast<size_t>(found)];
  // Assigned in place: whoever holds the record keeps a good one.
  if (DevMode) {
    if (DevMode != &mode) mode = *DevMode;
  } else {
    mode = FDrivers[static_cast<size_t>(found)]->DefaultDevMode();
  }
}

TDevMode* TPrinter::LockDevMode() {
  ++FLocks;
  return &CurrentMode();
}

void TPrinter::UnlockDevMode() {
  if (FLocks > 0) --FLocks;
}

TDevice* TPrinter::Handle() {
  if (FPrinting && FJob) return FJob->Device();
  const TDeviceCaps caps = Driver()->Caps(CurrentMode());
  if (!FInfo || !(caps == FInfoCaps)) {
    FInfo = std::make_unique<TMeasuringDevice>(caps);
    FInfoCaps = caps;
  }
  return FInfo.get();
}

namespace {
class TPrinterCanvas : public TCanvas {
 public:
  explicit TPrinterCanvas(TPrinter* Owner) : FOwner(Owner) {}

 protected:
  void CheckDevice() override {
    if (!FOwner->Printing()) throw EPrinter(PlatformMessages::NotPrinting);
    TCanvas::CheckDevice();
  }

 private:
  TPrinter* FOwner;
};
}  // namespace

TCanvas* TPrinter::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TPrinterCanvas>(this);
  return FCanvas.get();
}

TPrinterOrientation TPrinter::Orientation() {
  return CurrentMode().dmOrientation == DMORIENT_PORTRAIT ? poPortrait : poLandscape;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckNotPrinting();
  TDevMode& m = CurrentMode();
  m.dmOrientation = Value == poPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  m.dmFields |= DM_ORIENTATION;
}

void TPrinter::BeginDoc() {
  CheckNotPrinting();
  TPrinterDriver* d = Driver();
  SayNoServer();
  FAborted = false;
  FPageNumber = 1;
  FJob = d->StartDoc(FTitle, CurrentMode());
  if (!FJob) {  // the user declined (e.g. no file chosen)
    FAborted = true;
    return;
  }
  FJob->Report = [this](const TJobStatus& Status) { ReportJobStatus(Status); };
  // The one canvas starts the job with default pen, brush and font, as a new
  // device context has; whoever holds it keeps a good pointer.
  TCanvas* canvas = Canvas();
  const TPen pen;
  const TBrush brush;
  const TFont font;
  canvas->SetPen(&pen);
  canvas->SetBrush(&brush);
  canvas->SetFont(&font);
  canvas->SetDevice(FJob->Device());
  FPrinting = true;
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(PlatformMessages::NotPrinting);
  TDevice* dev = FJob->Device();
  dev->EndPage();
  dev->StartPage();
  ++FPageNumber;
  Canvas()->Refresh();
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(PlatformMessages::NotPrinting);
  FPrinting = false;
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  Canvas()->SetDevice(nullptr);
  if (!FAborted) job->EndDoc();
}

void TPrinter::Abort() {
  if (!FPrinting) throw EPrinter(PlatformMessages::NotPrinting);
  FPrinting = false;
  FAborted = true;
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  Canvas()->SetDevice(nullptr);
  job->Abort();
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}

// ---- Print dialog ------------------------------------------------------------------------

int16_t PaperCodeOf(const QPageSize& Size) {
  switch (Size.id()) {
    case QPageSize::Legal:
      return DMPAPER_LEGAL;
    case QPageSize::A4:
      return DMPAPER_A4;
    case QPageSize::A3:
      return DMPAPER_A3;
    case QPageSize::A5:
      return DMPAPER_A5;
    default:
      return DMPAPER_LETTER;
  }
}

QPageSize PageSizeOf(int16_t Code) {
  switch (Code) {
    case DMPAPER_LEGAL:
      return QPageSize(QPageSize::Legal);
    case DMPAPER_A4:
      return QPageSize(QPageSize::A4);
    case DMPAPER_A3:
      return QPageSize(QPageSize::A3);
    case DMPAPER_A5:
      return QPageSize(QPageSize::A5);
    default:
      return QPageSize(QPageSize::Letter);
  }
}

bool TPrintDialog::Execute() {
  TPrinter& printer = *Printer();
  if (Runner) return Runner(printer);

  std::string device, driver, port;
  TDevMode* mode = nullptr;
  printer.GetPrinter(device, driver, port, mode);
  QPrinter qp(QPrinter::HighResolution);
  const bool toFile = device == TPdfPrinterDriver::PrinterName;
  if (toFile) {
    qp.setOutputFormat(QPrinter::PdfFormat);
    qp.setOutputFileName("pattern.pdf");
  } else {
    qp.setPrinterName(ToQString(device));
  }
  qp.setPageSize(PageSizeOf(mode->dmPaperSize));
  qp.setPageOrientation(mode->dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
  qp.setCopyCount(mode->dmCopies);
  qp.setColorMode(mode->dmColor == DMCOLOR_COLOR ? QPrinter::Color : QPrinter::GrayScale);
  QPrintDialog dialog(&qp, QApplication::activeWindow());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return false;

  // The printer and settings chosen become current.
  const bool chosenFile = qp.outputFormat() == QPrinter::PdfFormat;
  TDevMode chosen = *mode;
  const std::string name =
      chosenFile ? std::string(TPdfPrinterDriver::PrinterName) : FromQString(qp.printerName());
  if (name != device) {
    printer.SetPrinter(name, nullptr);
    printer.GetPrinter(device, driver, port, mode);
    chosen = *mode;
  }
  chosen.dmPaperSize = PaperCodeOf(qp.pageLayout().pageSize());
  chosen.dmOrientation = qp.pageLayout().orientation() == QPageLayout::Landscape
                             ? DMORIENT_LANDSCAPE
                             : DMORIENT_PORTRAIT;
  chosen.dmCopies = static_cast<int16_t>(std::max(1, qp.copyCount()));
  chosen.dmColor = qp.colorMode() == QPrinter::Color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  chosen.dmDuplex = qp.duplex() == QPrinter::DuplexLongSide    ? DMDUP_VERTICAL
                    : qp.duplex() == QPrinter::DuplexShortSide ? DMDUP_HORIZONTAL
                                                               : DMDUP_SIMPLEX;
  printer.SetPrinter(name, &chosen);
  if (chosenFile)
    if (auto* pdf = dynamic_cast<TPdfPrinterDriver*>(printer.Driver()))
      pdf->OutputFile = FromQString(qp.outputFileName());
  return true;
}
